// The probe components, and a fixture that points the content folder at tests/serialize/data for
// the length of a test.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "engine/runtime/content.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/log.h"
#include "engine/serialize/catalogue.h"
#include "tests/serialize/probe_components.h"

namespace probe {

// Points the content folder at the test data, with a fresh catalogue, and captures the log.
struct ContentFixture : ::testing::Test {
  std::string savedRoot;
  void SetUp() override {
    savedRoot = engine::ContentRoot();
    UseContent(engine::SourceDir() + "/tests/serialize/data");
  }
  void TearDown() override {
    engine::SetContentRoot(savedRoot);
    engine::Catalogue::Reload();
    engine::Log::ToStdout(true);
  }
  static void UseContent(const std::string& root) {
    engine::SetContentRoot(root);
    engine::Log::ToStdout(false);
    engine::Log::ClearCapture();
    engine::Log::ResetCounts();
    engine::Catalogue::Reload();
    Created().clear();
    Destroyed().clear();
  }
};

}  // namespace probe
