// The build's version: a digest of the sources, the content and the compiler's settings, taken
// when the build runs (app/build_version.cmake). Recordings carry it; a replay needs the same.
#pragma once

namespace app {
const char* BuildVersion();
}  // namespace app
