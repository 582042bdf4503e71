// The heading bands of the push tables that throw a knocked-over body: the rig's heading (the y
// of its rotation) picks a band, the turned bands compared in double precision and the
// half-turned ones in single precision, and each band draws x and z from ranges of its own.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "engine/scene/object.h"
#include "engine/runtime/random.h"

namespace run_test {

struct PushBand {
  int xMin, xMax, zMin, zMax;  // the whole numbers the draws reach, both ends included
};

struct PushBands {
  PushBand right;      // y >= 0.7
  PushBand left;       // y <= -0.7
  PushBand halfRight;  // 0.4 <= y < 0.5
  PushBand halfLeft;   // -0.5 <= y <= -0.4
  PushBand ahead;      // anything else
};

inline float Up(float f) { return std::nextafter(f, 2.0f); }
inline float Down(float f) { return std::nextafter(f, -2.0f); }

// For every heading at and around the bands' edges, 400 draws of `push` (seed 11) reach exactly
// the ranges of the band that heading falls in, and every band lifts the body by 10 to 14.
inline void ExpectHeadingBands(engine::Vec3 (*push)(float), const PushBands& bands) {
  struct Case {
    float y;
    PushBand PushBands::*band;
    const char* why;
  };
  const Case cases[] = {
      {0.75f, &PushBands::right, "turned right, well inside the band"},
      {Up(0.7f), &PushBands::right, "just above 0.7 in double precision"},
      {0.7f, &PushBands::ahead, "0.7f is 0.69999998 as a double: below 0.7, and above 0.5"},
      {-0.75f, &PushBands::left, "turned left, well inside the band"},
      {Down(-0.7f), &PushBands::left, "just below -0.7"},
      {-0.7f, &PushBands::ahead, "-0.7f is -0.69999998 as a double: above -0.7"},
      {0.45f, &PushBands::halfRight, "between 0.4 and 0.5"},
      {0.4f, &PushBands::halfRight, "0.4f is 0.40000001 as a double: at or above 0.4"},
      {Down(0.4f), &PushBands::ahead, "just below 0.4"},
      {Down(0.5f), &PushBands::halfRight, "just below 0.5 in single precision"},
      {0.5f, &PushBands::ahead, "0.5 is not below 0.5"},
      {-0.45f, &PushBands::halfLeft, "between -0.5 and -0.4"},
      {-0.5f, &PushBands::halfLeft, "-0.5 is at or above -0.5 in single precision"},
      {Down(-0.5f), &PushBands::ahead, "just below -0.5 in single precision"},
      {-0.4f, &PushBands::halfLeft, "-0.4f is -0.40000001 as a double: at or below -0.4"},
      {Up(-0.4f), &PushBands::ahead, "just above -0.4"},
      {0.0f, &PushBands::ahead, "facing along +z"},
      {0.6f, &PushBands::ahead, "between the bands"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.y) + ": " + c.why);
    const PushBand& band = bands.*c.band;
    std::set<int> xs, ys, zs;
    engine::Random::SetSeed(11);
    for (int i = 0; i < 400; ++i) {
      const engine::Vec3 v = push(c.y);
      xs.insert(static_cast<int>(v.x));
      ys.insert(static_cast<int>(v.y));
      zs.insert(static_cast<int>(v.z));
    }
    EXPECT_EQ(*xs.begin(), band.xMin);
    EXPECT_EQ(*xs.rbegin(), band.xMax);
    EXPECT_EQ(*zs.begin(), band.zMin);
    EXPECT_EQ(*zs.rbegin(), band.zMax);
    EXPECT_EQ(*ys.begin(), 10) << "every band lifts the body";
    EXPECT_EQ(*ys.rbegin(), 14);
  }
}

}  // namespace run_test
