/*
 * Defines the GL function pointers and fills them by name, both from the header's single list, so
 * a new row there needs no change here.
 */
#include "engine/render/gl.h"

namespace engine::gl {

#define STAMPEDO_GL_DEFINE(type, name) type name = nullptr;
STAMPEDO_GL_FUNCTIONS(STAMPEDO_GL_DEFINE)
#undef STAMPEDO_GL_DEFINE

bool Load(void* (*getProc)(const char* name), std::string& missing) {
// The # operator makes the lookup name: Clear gives "glClear".
#define STAMPEDO_GL_LOAD(type, name)                                  \
  name = reinterpret_cast<type>(getProc("gl" #name));                 \
  if (!name) {                                                        \
    missing = "gl" #name;                                             \
    return false;                                                     \
  }
  STAMPEDO_GL_FUNCTIONS(STAMPEDO_GL_LOAD)
#undef STAMPEDO_GL_LOAD
  return true;
}

}  // namespace engine::gl
