#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/input.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/log.h"

using namespace engine;

namespace {

// Steers its object sideways by the x movement of a single finger, as touch steering does.
struct DragFollower : Component {
  // Both lists gain one entry per frame, so index i in either is the i-th frame the follower saw.
  std::vector<TouchPhase> phases;
  std::vector<float> deltas;
  void OnFrame() override {
    if (Input::TouchCount() != 1) {
      phases.push_back(TouchPhase::Canceled);  // marks "no single touch" frames
      deltas.push_back(-1.0f);
      return;
    }
    const Touch t = Input::GetTouch(0);
    phases.push_back(t.phase);
    deltas.push_back(t.deltaPosition.x);
    // 100 pixels move the object 1 unit. An Ended touch can also carry a delta, which is recorded
    // above but does not steer.
    if (t.phase == TouchPhase::Moved) GetObject().Translate({t.deltaPosition.x * 0.01f, 0.0f, 0.0f});
  }
};

// Short names that let the expected phase lists read as one row per test. None is the Canceled
// marker that DragFollower pushes when there is no single touch.
constexpr TouchPhase B = TouchPhase::Began, M = TouchPhase::Moved, St = TouchPhase::Stationary,
                     E = TouchPhase::Ended, None = TouchPhase::Canceled;

// Resets Input both before and after a test, so held fingers, keys, scripts and handlers do not
// reach the next one. The empty scene gives tests a place for their objects.
struct InputFixture : ::testing::Test {
  Engine engine;
  void SetUp() override {
    Input::Reset();
    Input::SetScreenSize({720.0f, 1280.0f});
    Log::ClearCapture();
    Log::ResetCounts();
    engine.RegisterScene("Test", [](Scene&) {});
    engine.LoadSceneNow("Test");
  }
  void TearDown() override { Input::Reset(); }
  Scene& scene() { return engine.ActiveScene(); }
};

// Takes x and y as SDL does for fingers: fractions of the window from 0 to 1, with y down. The
// touch device id is 1, which differs from the id SDL gives to touches made from the mouse.
SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = 1;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

// SDL_Event is a union, so motion and button events must fill different members. Positions are
// window pixels with y down; which tells a real mouse from one that SDL makes out of touches.
SDL_Event Mouse(Uint32 type, int x, int y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_MOUSEMOTION) {
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
  } else {
    e.button.which = which;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
  }
  return e;
}

// Sets the scancode and not the key symbol, so keys are matched by their place on the keyboard and
// not by layout.
SDL_Event KeyEvent(Uint32 type, SDL_Scancode code, bool repeat = false) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.scancode = code;
  e.key.repeat = repeat ? 1 : 0;
  return e;
}

void Feed(const SDL_Event& e) { Input::FeedSdlEvent(&e); }

}  // namespace

TEST_F(InputFixture, ScriptedDragMovesObjectWithPhasesInOrder) {
  // By frame: down at 100, still, to 200 (+100), to 400 (+200), still, up at 450 (+50), nothing.
  // The two moved frames add 300 pixels, which is 3 units; the last 50 arrive with the Ended phase
  // and do not steer.
  auto& follower = scene().CreateObject("Bull").AddComponent<DragFollower>();
  ASSERT_TRUE(Input::LoadScript(R"({"frame": 0, "down": [100, 500]}
{"frame": 2, "move": [200, 500]}
{"frame": 3, "move": [400, 520]}
{"frame": 5, "up": [450, 500]})"));
  engine.RunFrames(7);
  EXPECT_EQ(follower.phases, (std::vector<TouchPhase>{B, St, M, M, St, E, None}));
  EXPECT_EQ(follower.deltas, (std::vector<float>{0, 0, 100, 200, 0, 50, -1}));
  EXPECT_NEAR(follower.GetObject().Position().x, 3.0f, 1e-5f);  // only moved frames steer
  EXPECT_FALSE(Input::ScriptPlaying());
}

TEST_F(InputFixture, DragGestureSpreadsEvenMovesThenLifts) {
  auto& follower = scene().CreateObject("Bull").AddComponent<DragFollower>();
  // 300 pixels over 3 frames are 100 a frame. The finger goes down in frame 1, moves in frames 2
  // to 4 and lifts in frame 5 without a delta, seven frames in all with the empty ones at both
  // ends.
  ASSERT_TRUE(Input::LoadScript(R"({"frame": 1, "drag": {"from": [100, 300], "to": [400, 300], "frames": 3}})"));
  engine.RunFrames(7);
  EXPECT_EQ(follower.phases, (std::vector<TouchPhase>{None, B, M, M, M, E, None}));
  EXPECT_EQ(follower.deltas, (std::vector<float>{-1, 0, 100, 100, 100, 0, -1}));
  EXPECT_NEAR(follower.GetObject().Position().x, 3.0f, 1e-5f);
  EXPECT_EQ(Input::TouchCount(), 0);
}

TEST_F(InputFixture, ScriptedTapOnNamedWidgetGoesThroughTheLocator) {
  std::vector<std::string> asked;
  // Records each name it is asked for, so the test can also check that the missing widget was
  // looked up.
  Input::SetWidgetLocator([&](std::string_view name) -> std::optional<glm::vec2> {
    asked.emplace_back(name);
    if (name == "PlayButton") return glm::vec2{360.0f, 200.0f};
    return std::nullopt;
  });
  // The script also holds a comment line and a blank line, which must be skipped.
  ASSERT_TRUE(Input::LoadScript("# a tap on a widget, then one on nothing\n"
                                "{\"frame\": 1, \"tap\": \"PlayButton\"}\n"
                                "\n"
                                "{\"frame\": 4, \"tap\": \"Missing\"}\n"));
  std::vector<std::pair<TouchPhase, glm::vec2>> seen;
  // A tap spans two frames, Began and then Ended. The tap on the missing widget adds no touch, so
  // two entries are expected in all.
  for (int i = 0; i < 6; ++i) {
    engine.Frame();
    if (Input::TouchCount() == 1) seen.emplace_back(Input::GetTouch(0).phase, Input::GetTouch(0).position);
    else EXPECT_EQ(Input::TouchCount(), 0);
  }
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].first, B);
  EXPECT_EQ(seen[1].first, E);
  EXPECT_EQ(seen[0].second, (glm::vec2{360.0f, 200.0f}));
  EXPECT_EQ(asked, (std::vector<std::string>{"PlayButton", "Missing"}));
  EXPECT_TRUE(Log::Contains("Error: Input: no shown widget is named 'Missing' for a tap"));
}

TEST_F(InputFixture, ScriptedPickUpsGoToTheHandlerInTheirFrameInFileOrder) {
  std::vector<std::pair<std::uint64_t, std::string>> picked;
  Input::SetPickupHandler([&](std::string_view item) {
    picked.emplace_back(Input::FrameSerial(), std::string(item));
    return true;
  });
  ASSERT_TRUE(Input::LoadScript("{\"frame\": 1, \"pickup\": \"Horn\"}\n"
                                "{\"frame\": 1, \"pickup\": \"Coin\"}\n"
                                "{\"frame\": 3, \"pickup\": \"Horn\"}\n"));
  // Read before a frame has run, so the next serial is the script's frame 0. An item for frame 1
  // is then due at first + 1, and one for frame 3 at first + 3.
  const std::uint64_t first = Input::FrameSerial() + 1;  // the script's frame 0
  for (int i = 0; i < 5; ++i) engine.Frame();
  using P = std::pair<std::uint64_t, std::string>;
  EXPECT_EQ(picked, (std::vector<P>{{first + 1, "Horn"}, {first + 1, "Coin"}, {first + 3, "Horn"}}));
  EXPECT_EQ(Input::TouchCount(), 0) << "a pick-up touches nothing";
}

TEST_F(InputFixture, APickUpWithoutAHandlerOrWithAFailingOneIsLoggedAndTheScriptGoesOn) {
  // The key press in frame 1 shows that the script keeps playing after the pick-up in frame 0 has
  // failed.
  ASSERT_TRUE(Input::LoadScript("{\"frame\": 0, \"pickup\": \"Horn\"}\n{\"frame\": 1, \"press\": \"H\"}\n"));
  engine.Frame();
  EXPECT_TRUE(Log::Contains("Error: Input: nothing counts pick-ups, so 'Horn' was not picked up"));
  engine.Frame();
  EXPECT_TRUE(Input::GetKeyDown(Key::H)) << "the H key is a key like the others";
  // An exception from the handler must not escape engine.Frame; its text ends up in the log line.
  Input::SetPickupHandler([](std::string_view) -> bool { throw std::runtime_error("no horns here"); });
  ASSERT_TRUE(Input::LoadScript("{\"frame\": 0, \"pickup\": \"Horn\"}\n"));
  engine.Frame();
  EXPECT_TRUE(Log::Contains("Error: Input: the pick-up of 'Horn' failed: no horns here"));
}

TEST_F(InputFixture, TapWithoutLocatorLogsAndTouchesNothing) {
  // The push itself finds nothing out; the name is looked up when the next frame plays the tap.
  Input::PushTap("PlayButton");
  engine.Frame();
  EXPECT_EQ(Input::TouchCount(), 0);
  EXPECT_TRUE(Log::Contains("no widget locator to find 'PlayButton'"));
}

TEST_F(InputFixture, BadScriptsAreRefusedWholeWithTheirLine) {
  using namespace std::string_view_literals;
  struct Case {
    std::string_view text;
    const char* message;
  } cases[] = {
      {"{\"frame\": 0, \"down\": [1, 2]}\n{\"frame\": 1 \"up\": true}", "line 2: not valid JSON"},
      // a NUL is no end of the line: what follows it would be lost unseen
      {"{\"frame\": 0, \"down\": [1, 2]}\n{\"frame\": 1, \"up\": true}\0{\"frame\": 2}"sv, "line 2: holds a NUL byte (column 25)"},
      {"# a comment\0\n{\"frame\": 0, \"down\": [1, 2]}"sv, "line 1: holds a NUL byte"},
      {"{\"frame\": 0, \"down\"\0: [1, 2]}"sv, "line 1: holds a NUL byte"},
      {"{\"down\": [1, 2]}", "line 1: expected exactly one of \"frame\" and \"time\""},
      {"{\"frame\": 1, \"time\": 2, \"down\": [1, 2]}", "expected exactly one of \"frame\" and \"time\""},
      {"{\"frame\": -1, \"down\": [1, 2]}", "expected \"frame\" as a whole number, 0 or more"},
      {"{\"time\": -0.5, \"down\": [1, 2]}", "expected \"time\" as seconds, 0 or more"},
      {"{\"frame\": 0}", "expected an action"},
      {"{\"frame\": 0, \"down\": [1, 2], \"up\": true}", "one action, not both \"down\" and \"up\""},
      {"{\"frame\": 0, \"down\": [1]}", "expected \"down\" as a pixel position [x, y]"},
      {"{\"frame\": 0, \"down\": [1, 2], \"finger\": 12}", "\"finger\" as a whole number from 0 to 9"},
      {"{\"frame\": 0, \"press\": \"Tab\"}", "\"press\" naming a key"},
      {"{\"frame\": 0, \"drag\": {\"from\": [0, 0], \"by\": [1, 1], \"to\": [2, 2]}}", "exactly one of \"by\" and \"to\""},
      {"{\"frame\": 0, \"drag\": {\"from\": [0, 0], \"by\": [1, 1], \"frames\": 0}}", "\"frames\" as a whole number from 1"},
      {"{\"frame\": 0, \"tap\": \"\"}", "\"tap\" naming a widget's object"},
      {"{\"frame\": 0, \"pickup\": \"\"}", "\"pickup\" naming an item, such as \"Horn\""},
      {"{\"frame\": 0, \"pickup\": 3}", "\"pickup\" naming an item"},
      {"{\"frame\": 0, \"down\": [1, 2], \"speed\": 3}", "no field \"speed\""},
      {"[1, 2]", "expected a JSON object"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    Log::ClearCapture();
    EXPECT_FALSE(Input::LoadScript(c.text, "test.jsonl"));
    EXPECT_TRUE(Log::Contains(c.message)) << (Log::Captured().empty() ? "" : Log::Captured().back());
    EXPECT_TRUE(Log::Contains("Error: Input script test.jsonl line"));
    engine.Frame();
    EXPECT_EQ(Input::TouchCount(), 0);  // the good first line of a bad script never plays
  }
}

TEST_F(InputFixture, ScriptFileIsReadAndMissingFileIsAnError) {
  const auto path = std::filesystem::temp_directory_path() / "stampedo_input_test.jsonl";
  {
    std::ofstream out(path);
    // Ends the line with a carriage return and a newline, so both endings have to be accepted, and
    // sets the moment in seconds instead of frames.
    out << "{\"time\": 0.25, \"down\": [10, 20], \"finger\": 3}\r\n";
  }
  ASSERT_TRUE(Input::LoadScriptFile(path.string()));
  // Deleted before playing: the script was read whole on loading, and the second load below needs
  // the file to be missing.
  std::filesystem::remove(path);
  int downFrame = -1;
  for (int i = 0; i < 5; ++i) {
    engine.Frame(0.1f);
    // Keeps the first frame that shows the touch; -1 means not seen yet.
    if (downFrame < 0 && Input::TouchCount() == 1) downFrame = i;
  }
  EXPECT_EQ(downFrame, 3);  // frame 0 is time 0; frame 3 begins 0.3 s later
  EXPECT_FALSE(Input::LoadScriptFile(path.string()));
  EXPECT_TRUE(Log::Contains("cannot be read"));
}

TEST_F(InputFixture, SdlFingersBecomeTouchesInPixels) {
  Input::SetScreenSize({800.0f, 600.0f});
  Input::BeginFrame();
  // x is 0.25 * 800 = 200. y is flipped: (1 - 0.75) * 600 = 150.
  Feed(Finger(SDL_FINGERDOWN, 77, 0.25f, 0.75f));
  ASSERT_EQ(Input::TouchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).position, (glm::vec2{200.0f, 150.0f}));  // y up from the bottom
  EXPECT_EQ(Input::GetTouch(0).phase, B);
  // SDL's id 77 is not passed on; fingers get small numbers from 0.
  EXPECT_EQ(Input::GetTouch(0).fingerId, 0);

  Input::BeginFrame();  // no event: the finger held still
  EXPECT_EQ(Input::GetTouch(0).phase, St);
  Feed(Finger(SDL_FINGERDOWN, 78, 0.5f, 0.5f));
  Feed(Finger(SDL_FINGERMOTION, 77, 0.5f, 0.75f));
  // Two motions in one frame, 0.25 to 0.5 to 0.75 of the width, add up to 0.5 * 800 = 400 pixels.
  Feed(Finger(SDL_FINGERMOTION, 77, 0.75f, 0.75f));
  ASSERT_EQ(Input::TouchCount(), 2);
  EXPECT_EQ(Input::GetTouch(0).phase, M);
  EXPECT_EQ(Input::GetTouch(0).deltaPosition, (glm::vec2{400.0f, 0.0f}));  // summed over the frame
  EXPECT_EQ(Input::GetTouch(1).fingerId, 1);

  Input::BeginFrame();
  Feed(Finger(SDL_FINGERUP, 77, 0.75f, 0.75f));
  EXPECT_EQ(Input::GetTouch(0).phase, E);
  EXPECT_EQ(Input::GetTouch(1).phase, St);

  Input::BeginFrame();  // the ended finger is gone; its id is free again
  ASSERT_EQ(Input::TouchCount(), 1);
  Feed(Finger(SDL_FINGERDOWN, 79, 0.1f, 0.1f));
  // Finger 79 takes the freed id 0 but stands second in the list, behind finger 78 with id 1. An
  // index into the touches is therefore not a finger id.
  EXPECT_EQ(Input::GetTouch(1).fingerId, 0);

  // A finger that goes down and up within one frame still shows both phases.
  Input::BeginFrame();
  Feed(Finger(SDL_FINGERDOWN, 80, 0.3f, 0.3f));
  Feed(Finger(SDL_FINGERUP, 80, 0.3f, 0.3f));
  // Fingers 78 and 79 come first, so this one is at index 2. Its end is held back until the next
  // frame, or the Began phase would never be seen.
  EXPECT_EQ(Input::GetTouch(2).phase, B);
  Input::BeginFrame();
  EXPECT_EQ(Input::GetTouch(2).phase, E);

  // Losing focus cancels what is held.
  SDL_Event focus{};
  focus.type = SDL_WINDOWEVENT;
  focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  // Fingers 78 and 79 are still down at indices 0 and 1. Their Canceled phase can be read for the
  // rest of this frame, and the next frame drops them.
  Feed(focus);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
  EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Canceled);
  Input::BeginFrame();
  EXPECT_EQ(Input::TouchCount(), 0);
  // With no touches left, even index 0 is out of range, and that throws instead of returning an
  // empty touch.
  EXPECT_THROW(Input::GetTouch(0), Fault);
  EXPECT_THROW(Input::GetTouch(-1), Fault);
}

TEST_F(InputFixture, MouseDragActsAsOneFingerAndTouchMadeMouseIsIgnored) {
  Input::SetScreenSize({800.0f, 600.0f});
  Input::BeginFrame();
  Feed(Mouse(SDL_MOUSEMOTION, 10, 10));  // hovering is no touch
  EXPECT_EQ(Input::TouchCount(), 0);
  Feed(Mouse(SDL_MOUSEBUTTONDOWN, 100, 100));
  // SDL can make mouse events out of touches and touches out of the mouse, marking each with a
  // special id. Both kinds are dropped here, or one press would count as two fingers.
  Feed(Mouse(SDL_MOUSEBUTTONDOWN, 300, 300, SDL_TOUCH_MOUSEID));
  SDL_Event mouseFinger = Finger(SDL_FINGERDOWN, 0, 0.5f, 0.5f);
  mouseFinger.tfinger.touchId = SDL_MOUSE_TOUCHID;
  Feed(mouseFinger);
  ASSERT_EQ(Input::TouchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).position, (glm::vec2{100.0f, 500.0f}));
  Input::BeginFrame();
  Feed(Mouse(SDL_MOUSEMOTION, 130, 90));
  EXPECT_EQ(Input::GetTouch(0).phase, M);
  // x goes from 100 to 130. y goes from 600 - 100 = 500 to 600 - 90 = 510, so moving up the window
  // is a positive delta.
  EXPECT_EQ(Input::GetTouch(0).deltaPosition, (glm::vec2{30.0f, 10.0f}));
  Input::BeginFrame();
  Feed(Mouse(SDL_MOUSEBUTTONUP, 130, 90));
  EXPECT_EQ(Input::GetTouch(0).phase, E);
  Input::BeginFrame();
  EXPECT_EQ(Input::TouchCount(), 0);
}

TEST_F(InputFixture, KeysAxesAndJump) {
  // Arrows and letters drive the same axes. Opposite keys cancel out, as Left with D gives 0, and
  // two keys for one direction do not add up, as A with Left gives -1 and not -2.
  struct Case {
    std::vector<SDL_Scancode> held;
    float horizontal, vertical;
  } cases[] = {
      {{}, 0, 0},
      {{SDL_SCANCODE_RIGHT}, 1, 0},
      {{SDL_SCANCODE_A}, -1, 0},
      {{SDL_SCANCODE_LEFT, SDL_SCANCODE_D}, 0, 0},
      {{SDL_SCANCODE_W}, 0, 1},
      {{SDL_SCANCODE_DOWN, SDL_SCANCODE_D}, 1, -1},
      {{SDL_SCANCODE_UP, SDL_SCANCODE_S, SDL_SCANCODE_A, SDL_SCANCODE_LEFT}, -1, 0},
  };
  for (const auto& c : cases) {
    // Lets go of the keys held by the case before.
    Input::Reset();
    Input::BeginFrame();
    for (auto code : c.held) Feed(KeyEvent(SDL_KEYDOWN, code));
    EXPECT_EQ(Input::GetAxis("Horizontal"), c.horizontal);
    EXPECT_EQ(Input::GetAxis("Vertical"), c.vertical);
  }

  Input::Reset();
  Input::BeginFrame();
  Feed(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_SPACE));
  EXPECT_TRUE(Input::GetKeyDown(Key::Space));
  EXPECT_TRUE(Input::GetButtonDown("Jump"));
  EXPECT_TRUE(Input::GetButton("Jump"));
  Input::BeginFrame();  // held, with the keyboard repeating: down only once
  // The keyboard's auto-repeat sends more key-down events; they must not count as a new press.
  Feed(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_SPACE, true));
  EXPECT_FALSE(Input::GetKeyDown(Key::Space));
  EXPECT_TRUE(Input::GetButton("Jump"));
  Input::BeginFrame();
  Feed(KeyEvent(SDL_KEYUP, SDL_SCANCODE_SPACE));
  EXPECT_TRUE(Input::GetKeyUp(Key::Space));
  EXPECT_FALSE(Input::GetButton("Jump"));

  EXPECT_EQ(Input::GetAxis("Mouse X"), 0.0f);
  // Asked for twice on purpose: an unknown axis reads as 0 and is logged once, not at each read.
  EXPECT_EQ(Input::GetAxis("Mouse X"), 0.0f);
  EXPECT_FALSE(Input::GetButtonDown("Fire1"));
  EXPECT_EQ(Log::CountContaining("Input axis 'Mouse X' is not set up"), 1u);
  EXPECT_EQ(Log::CountContaining("Input button 'Fire1' is not set up"), 1u);
}

TEST_F(InputFixture, ScriptedKeysAndPushedPresses) {
  // The lines are out of frame order, with frame 2 before frame 1, and must still play by their
  // frame numbers. Right is held in frames 0 and 1, and Space goes down in frame 1.
  ASSERT_TRUE(Input::LoadScript(R"({"frame": 0, "keyDown": "Right"}
{"frame": 2, "keyUp": "Right"}
{"frame": 1, "press": "Space"})"));
  std::vector<float> axis;
  std::vector<bool> jump;
  for (int i = 0; i < 4; ++i) {
    engine.Frame();
    axis.push_back(Input::GetAxis("Horizontal"));
    jump.push_back(Input::GetButtonDown("Jump"));
  }
  EXPECT_EQ(axis, (std::vector<float>{1, 1, 0, 0}));
  EXPECT_EQ(jump, (std::vector<bool>{false, true, false, false}));

  // A pushed press goes down in the next frame and is released in the one after.
  Input::PushKeyPress(Key::Space);
  engine.Frame();
  EXPECT_TRUE(Input::GetKeyDown(Key::Space));
  engine.Frame();
  EXPECT_FALSE(Input::GetKey(Key::Space));
}

TEST_F(InputFixture, WindowDrivenFramesAreNotStartedTwice) {
  // The window starts the input frame itself; the pump must not wipe what it fed.
  Input::PushTouchDown(0, {5.0f, 5.0f});  // adds the pump
  engine.Frame();
  Input::BeginFrame();
  Feed(Finger(SDL_FINGERDOWN, 5, 0.5f, 0.5f));
  engine.Frame();
  ASSERT_EQ(Input::TouchCount(), 2);
  // Had the pump started the frame again, the fed finger would already read Stationary. The other
  // touch is the pushed one, still held.
  EXPECT_EQ(Input::GetTouch(1).phase, B);
}

// Uses no fixture, because the script has to be loaded before an Engine exists; that is also why
// Input is reset by hand.
TEST(InputWithoutEngine, ScriptLoadedBeforeTheEngineStartsWithItsFirstRead) {
  Input::Reset();
  ASSERT_TRUE(Input::LoadScript(R"({"frame": 1, "down": [1, 1]})"));
  Engine engine;
  engine.RegisterScene("Test", [](Scene&) {});
  engine.LoadSceneNow("Test");
  EXPECT_EQ(Input::TouchCount(), 0);  // the first read brings in the pump
  engine.Frame();
  EXPECT_EQ(Input::TouchCount(), 0);
  // The first engine frame was the script's frame 0, so its frame 1, and with it the finger, comes
  // in this second one.
  engine.Frame();
  EXPECT_EQ(Input::TouchCount(), 1);
}
