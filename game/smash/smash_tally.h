// What the crowd and the props went through since start-up, for the run report: people fallen,
// and props burst, swapped, shoved or knocked, counted by the component or tag that reacted.
#pragma once
#include <map>
#include <string>

namespace game {

struct SmashTally {
  static inline int peopleFallen = 0;
  static inline std::map<std::string, int> smashed;

  static void Smashed(const std::string& what) { ++smashed[what]; }
  static void Reset() {
    peopleFallen = 0;
    smashed.clear();
  }
};

}  // namespace game
