/*
 * Reports memory sizes and holds the quality level, kept between 0 and 4 whatever is asked. On a
 * desktop, graphics memory is asked of the GL driver until an answer above 0 comes back, which is
 * then kept; with no current context the answer is 0.
 */
#include "engine/device/device_info.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include <algorithm>

namespace engine {
namespace {
constexpr GLenum kNvxTotalMemoryKb = 0x9048;  // GL_GPU_MEMORY_INFO_TOTAL_AVAILABLE_MEMORY_NVX
constexpr GLenum kAtiTextureFreeMemory = 0x87FC;  // GL_TEXTURE_FREE_MEMORY_ATI: 4 values, kB first

int QualityClamp(int level) { return std::clamp(level, 0, DeviceInfo::kQualityLevels - 1); }
}  // namespace

const char* DeviceInfo::QualityName(int level) {
  static constexpr const char* names[kQualityLevels] = {"Very Low", "Low", "Medium", "High", "Very High"};
  return names[QualityClamp(level)];
}

int DesktopDeviceInfo::SystemMemoryMB() const { return std::max(0, SDL_GetSystemRAM()); }

int DesktopDeviceInfo::GraphicsMemoryMB() const {
  if (graphicsMB_ > 0) return graphicsMB_;
  // Only a driver with a current context can say; ask once one exists.
  if (!SDL_WasInit(SDL_INIT_VIDEO) || !SDL_GL_GetCurrentContext()) return 0;
  using GetIntegerv = void (*)(GLenum, GLint*);
  auto get = reinterpret_cast<GetIntegerv>(SDL_GL_GetProcAddress("glGetIntegerv"));
  GLint values[4] = {0, 0, 0, 0};
  if (get && SDL_GL_ExtensionSupported("GL_NVX_gpu_memory_info")) get(kNvxTotalMemoryKb, values);
  else if (get && SDL_GL_ExtensionSupported("GL_ATI_meminfo")) get(kAtiTextureFreeMemory, values);
  // The driver counts in kB, so 4194304 becomes 4096 MB. A 0 is stored too, but only a value above
  // 0 skips the query next time.
  graphicsMB_ = std::max(0, values[0] / 1024);
  return graphicsMB_;
}

void DesktopDeviceInfo::SetQualityLevel(int level) {
  if (!pinned_) quality_ = QualityClamp(level);
}

void RecordingDeviceInfo::SetQualityLevel(int level) {
  // Logged before clamping and the pin check: 9 is kept as 9 while quality becomes 4.
  qualityChanges.push_back(level);
  if (!pinned_) quality = QualityClamp(level);
}

}  // namespace engine
