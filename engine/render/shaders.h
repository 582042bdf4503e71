// The renderer's shaders. Their bodies keep to what GLSL ES 3.00 and GLSL 3.30 share; only the
// first line differs between a desktop and a phone.
#pragma once
#include <string>

namespace engine::shaders {

enum class Stage { Vertex, Fragment };
enum class Program { Mesh, Sky, World, Count };

// The full source of one stage, with the version line for desktop (false) or ES (true).
std::string Source(Program program, Stage stage, bool es);
const char* Name(Program program);

}  // namespace engine::shaders
