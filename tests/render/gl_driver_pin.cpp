// Under AddressSanitizer, keeps Mesa's GL libraries loaded until the process ends. Mesa holds a
// few allocations in its globals for the life of the process; when its libraries are unloaded
// at exit those globals vanish and the leak checker reports the memory as leaked by an "unknown
// module". Kept loaded, the memory stays reachable, as it really is, and no suppression is needed.
#include "tests/support/sanitizers.h"
#if STAMPEDO_MEMORY_CHECKED
#include <dlfcn.h>

#include <initializer_list>

namespace {
const bool pinned = [] {
  for (const char* lib : {"libEGL_mesa.so.0", "libGLX_mesa.so.0", "libglapi.so.0", "libLLVM-15.so.1",
                          "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
    dlopen(lib, RTLD_LAZY | RTLD_NODELETE);
  return true;
}();
}  // namespace
#endif
