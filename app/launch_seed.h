// The seed of a launch: the one --seed gives, or a fresh one, so that a player's launches differ
// (the templates from level 10 on, the theme, the reminders' ids) and any of them plays again
// with `--seed N`.
#pragma once
#include <cstdint>

namespace app {

// A seed from the system's entropy, or from the clock where there is none to be had.
std::uint32_t FreshSeed();

}  // namespace app
