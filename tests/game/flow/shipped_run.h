// The shipped run template built into a scene, or loaded as the scene "Test" of an engine, for the
// tests that check how its content is wired.
#pragma once
#include <gtest/gtest.h>

#include "engine/runtime/engine.h"
#include "engine/runtime/log.h"
#include "engine/serialize/scene_file.h"

namespace run_test {

// Builds the objects of "run/run" into `scene`.
inline void BuildShippedRun(engine::Scene& scene) {
  const auto read = engine::ReadTemplate("run/run");
  ASSERT_TRUE(read.Ok()) << read.error;
  engine::BuildObjects(*read.description, scene);
}

// Loads "run/run" into `engine`, runs `frames` frames, and expects no error logged on the way.
// Call it inside ASSERT_NO_FATAL_FAILURE: a template that does not load ends the test.
inline void LoadShippedRun(engine::Engine& engine, int frames = 0) {
  engine::Log::ClearCapture();
  engine::Log::ResetCounts();
  engine.RegisterScene("Test", BuildShippedRun);
  ASSERT_TRUE(engine.LoadSceneNow("Test"));
  for (int i = 0; i < frames; ++i) engine.Frame();
  EXPECT_EQ(engine::Log::ErrorCount(), 0u) << ::testing::PrintToString(engine::Log::Captured());
}

}  // namespace run_test
