// What the scene and runtime tests share: a running engine with an empty scene, and a trace that
// components write their moments into.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/runtime/engine.h"
#include "engine/runtime/log.h"
#include "engine/runtime/time.h"

namespace test_support {

using Trace = std::vector<std::string>;

// A component that writes every moment it receives as "<id>.<moment>".
struct Recorder : engine::Component {
  Trace* trace = nullptr;
  std::string id;
  Recorder(Trace& t, std::string name) : trace(&t), id(std::move(name)) {}
  void Note(const std::string& what) { trace->push_back(id + "." + what); }
  void OnCreate() override { Note("create"); }
  void OnStart() override { Note("start"); }
  void OnFixedStep() override { Note("fixed"); }
  void OnFrame() override { Note("frame"); }
  void OnLateFrame() override { Note("late"); }
  void OnEnable() override { Note("enable"); }
  void OnDisable() override { Note("disable"); }
  void OnDestroy() override { Note("destroy"); }
};

// An engine with one empty scene "Test" loaded; each test builds its tiny scene in code.
class SceneTest : public ::testing::Test {
 protected:
  Trace trace;            // declared first: the engine's teardown still writes into it
  engine::Engine engine;

  void SetUp() override {
    engine::Log::ClearCapture();
    engine::Log::ResetCounts();
    engine.RegisterScene("Test", [](engine::Scene&) {});
    engine.LoadSceneNow("Test");
  }
  engine::Scene& scene() { return engine.ActiveScene(); }
  engine::Object& Make(const std::string& name, engine::Object* parent = nullptr) {
    return scene().CreateObject(name, parent);
  }
  // The trace since the last call, then cleared.
  Trace Take() { return std::exchange(trace, {}); }
};

}  // namespace test_support
