/* Preloaded into the game by a test: a stop signal sent while the shared libraries are being set
   up, before any of the game's own static initialisers or main run. */
#include <signal.h>

__attribute__((constructor)) static void StopWhileTheLibrariesLoad(void) { raise(SIGTERM); }
