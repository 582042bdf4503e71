#include "app/launch_seed.h"

#include <chrono>
#include <exception>
#include <random>

#include <unistd.h>

namespace app {

std::uint32_t FreshSeed() {
  try {
    std::random_device entropy;
    return static_cast<std::uint32_t>(entropy());
  } catch (const std::exception&) {
    // No entropy source: the clock's nanoseconds and the process id differ from launch to launch.
    const auto now = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    const std::uint64_t mixed = (now ^ (now >> 32) ^ (static_cast<std::uint64_t>(getpid()) << 16)) * 0x9E3779B97F4A7C15ull;
    return static_cast<std::uint32_t>(mixed >> 32);
  }
}

}  // namespace app
