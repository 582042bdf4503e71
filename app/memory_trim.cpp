#include "app/memory_trim.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace app {

void MemoryTrim::FrameEnd(engine::Scene&) {
  if (!due_ || engine::Engine::Get().FreeingDiscarded()) return;
  due_ = false;
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace app
