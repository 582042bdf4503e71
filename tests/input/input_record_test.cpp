// Input recorded where it enters the engine plays back to the same touches, keys and focus, frame
// by frame: a window's mouse, touch-screen fingers, keys and focus events together with pushed
// and scripted input; and in playback the live sources are shut out.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/input/input.h"
#include "engine/input/input_record.h"
#include "engine/runtime/engine.h"

using namespace engine;

namespace {

// Writes down what gameplay code sees in each frame.
struct Watcher : Component {
  std::vector<std::string>* frames = nullptr;
  void OnFrame() override {
    std::string f;
    for (int i = 0; i < Input::TouchCount(); ++i) {
      const Touch t = Input::GetTouch(i);
      f += std::to_string(t.fingerId) + TouchPhaseName(t.phase) + "(" + std::to_string(t.position.x) + "," +
           std::to_string(t.position.y) + ")d" + std::to_string(t.deltaPosition.x) + " ";
    }
    for (Key k : {Key::Left, Key::Space, Key::H})
      f += std::string(KeyName(k)) + (Input::GetKeyDown(k) ? "v" : "") + (Input::GetKey(k) ? "_" : "") +
           (Input::GetKeyUp(k) ? "^" : "") + " ";
    f += Engine::Get().HasFocus() ? "focus" : "away";
    frames->push_back(f);
  }
};

// Stands in for a window: starts each input frame and hands over that frame's SDL events, then
// tells the engine of focus as a window does.
struct FakeWindow : System {
  std::vector<std::vector<SDL_Event>> events;
  std::size_t frame = 0;
  void FrameBegin() override {
    Input::BeginFrame();
    if (frame < events.size())
      for (const SDL_Event& e : events[frame]) {
        Input::FeedSdlEvent(&e);
        if (e.type == SDL_WINDOWEVENT) Engine::Get().SetFocus(e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED);
      }
    ++frame;
  }
};

struct Collect : InputRecorder {
  std::vector<float> lengths;
  std::vector<std::vector<InputEvent>> frames{1};
  void FrameStarts(float seconds) override {
    if (!lengths.empty()) frames.emplace_back();
    lengths.push_back(seconds);
  }
  void Event(const InputEvent& e) override { frames.back().push_back(e); }
};

SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = 7;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

SDL_Event Mouse(Uint32 type, int x, int y) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_MOUSEMOTION) {
    e.motion.x = x;
    e.motion.y = y;
  } else {
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
  }
  return e;
}

SDL_Event KeyEvent(Uint32 type, SDL_Scancode code) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.scancode = code;
  return e;
}

SDL_Event Focus(bool gained) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
  return e;
}

// Runs a small scene for `count` frames of uneven lengths, with `feed` called before each frame.
std::vector<std::string> Session(int count, const std::function<void(Engine&, int)>& feed,
                                 const std::function<void(Engine&)>& begin) {
  std::vector<std::string> seen;
  Input::Reset();
  Input::SetScreenSize({720.0f, 1280.0f});
  Engine engine;
  engine.RegisterScene("Test", [&seen](Scene& s) { s.CreateObject("Watcher").AddComponent<Watcher>().frames = &seen; });
  engine.LoadSceneNow("Test");
  begin(engine);
  for (int i = 0; i < count; ++i) {
    feed(engine, i);
    engine.Frame(0.01f + 0.001f * static_cast<float>(i % 5));
  }
  InputRecording::SetRecorder(nullptr);
  return seen;
}

}  // namespace

TEST(InputRecordTest, AWindowsInputWithPushedAndScriptedInputPlaysBackFrameForFrame) {
  std::vector<std::vector<SDL_Event>> window(14);
  window[1] = {Mouse(SDL_MOUSEBUTTONDOWN, 100, 200), Finger(SDL_FINGERDOWN, 55, 0.5f, 0.5f)};
  window[2] = {Mouse(SDL_MOUSEMOTION, 110, 200), Mouse(SDL_MOUSEMOTION, 130, 190), Finger(SDL_FINGERMOTION, 55, 0.6f, 0.5f)};
  window[3] = {Finger(SDL_FINGERDOWN, 56, 0.1f, 0.9f), KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_LEFT)};
  window[4] = {Finger(SDL_FINGERUP, 55, 0.6f, 0.4f), Mouse(SDL_MOUSEBUTTONUP, 140, 190)};
  window[5] = {Finger(SDL_FINGERDOWN, 57, 0.3f, 0.3f), Finger(SDL_FINGERUP, 57, 0.3f, 0.3f)};  // down and up at once
  window[6] = {Focus(false)};  // takes the fingers and keys away
  window[8] = {Focus(true), Finger(SDL_FINGERDOWN, 58, 0.2f, 0.2f)};
  window[9] = {Finger(SDL_FINGERMOTION, 58, 0.25f, 0.2f), KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_H)};
  window[10] = {KeyEvent(SDL_KEYUP, SDL_SCANCODE_H), Finger(SDL_FINGERUP, 58, 0.25f, 0.2f)};

  Collect recorded;
  const std::vector<std::string> live = Session(
      14,
      [](Engine&, int i) {
        if (i == 2) Input::PushKeyPress(Key::Space);
        if (i == 7) Input::PushTouchDown(3, {300.0f, 300.0f});
        if (i == 9) Input::PushTouchUp(3);
      },
      [&](Engine& engine) {
        engine.AddSystem<FakeWindow>().events = window;
        ASSERT_TRUE(Input::LoadScript(R"({"frame": 10, "drag": {"from": [10, 10], "by": [30, 0], "frames": 2}})"));
        InputRecording::SetRecorder(&recorded);
      });
  ASSERT_EQ(recorded.lengths.size(), 14u);
  ASSERT_EQ(live.size(), 12u);  // the two frames without focus hold the game: no step sees them
  EXPECT_NE(live[2].find("1Moved"), std::string::npos) << live[2];  // a finger and the mouse moved at once

  const std::vector<std::string> played = Session(
      14, [&](Engine&, int i) { InputRecording::Queue(recorded.frames[static_cast<std::size_t>(i)]); },
      [](Engine&) {
        InputRecording::StartPlayback();
        Input::PushTouchDown(0, {1.0f, 1.0f});  // live input has no say in a playback
        EXPECT_FALSE(Input::LoadScript(R"({"frame": 0, "down": [5, 5]})"));
      });
  ASSERT_EQ(played.size(), live.size());
  for (std::size_t i = 0; i < live.size(); ++i) EXPECT_EQ(played[i], live[i]) << "frame " << i + 1;
  Input::Reset();
  EXPECT_FALSE(InputRecording::PlayingBack());
}
