// Small helpers shared by the drawing and UI tests.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/render/renderer.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/log.h"
#include "engine/scene/color.h"
#include "engine/serialize/codec.h"
#include "engine/serialize/registry.h"

namespace testing_support {

// A read context for one field: Fail throws, references are not resolved.
struct FieldReadContext : engine::ReadContext {
  [[noreturn]] void Fail(const std::string& expected) override { throw std::runtime_error(expected); }
  void Push(const std::string&) override {}
  void Pop() override {}
  void ResolveObject(const std::string&, std::function<void(engine::Object&)>) override {}
  void ResolveComponent(const std::string&, std::function<bool(engine::Object&)>, const char*) override {}
};

// Sets a registered field of a component from JSON, as a scene file or an animation would.
inline void SetField(engine::Component& c, const std::string& type, const std::string& field, const engine::Json& value) {
  const auto* t = engine::ComponentRegistry::Get().Find(type);
  if (!t) throw std::runtime_error("no component type " + type);
  const auto* f = t->FindField(field);
  if (!f) throw std::runtime_error("no field " + type + "." + field);
  FieldReadContext ctx;
  f->codec->Read(f->address(c), value, ctx);
}

// An engine with one empty scene loaded.
struct SceneFixture : ::testing::Test {
  engine::Engine engine;
  SceneFixture() {
    engine::Log::ClearCapture();
    engine.RegisterScene("Test", [](engine::Scene&) {});
    engine.LoadSceneNow("Test");
  }
  engine::Scene& scene() { return engine.ActiveScene(); }
};

// Settings for an off-screen frame of the given size without multisampling.
inline engine::RendererSettings Offscreen(int width, int height) {
  engine::RendererSettings rs;
  rs.window.offscreen = true;
  rs.window.width = width;
  rs.window.height = height;
  rs.samples = 0;
  return rs;
}

inline bool Near(const engine::Color& a, const engine::Color& b, float tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

inline std::string Show(const engine::Color& c) {
  return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

}  // namespace testing_support
