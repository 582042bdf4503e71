#include "app/memory_trim.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace app {

void MemoryTrim::SceneLoaded(engine::Scene&) {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace app
