// The browser build's precompiled headers: what this toolchain's standard library lacks, then the
// headers nearly every file reads (as the desktop build precompiles them).
#pragma once
#include "engine/platform/web/charconv_compat.h"
#include "engine/precompiled.h"
