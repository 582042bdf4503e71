// `stampedo --check-content`: every content file and catalogue entry read, checked and built
// once, before anyone plays. Every error is listed with its file and JSON path.
#pragma once

namespace app {

// Runs the check with the engine's log going to standard output; 0 when the content is sound,
// 1 when any error was found (the last line gives the count).
int CheckContent();

}  // namespace app
