// The window's event pump, with events pushed into SDL's queue (on the off-screen driver, so no
// display is needed).
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "engine/render/renderer.h"
#include "engine/scene/scene.h"
#include "tests/render/render_test_support.h"

using namespace engine;

namespace {

// Stores every notification in order, so a repeated or missing one shows up in the comparison as
// well as a wrong final state.
struct FocusRecorder : Component {
  std::vector<bool> seen;
  void OnFocus(bool hasFocus) override { seen.push_back(hasFocus); }
};

void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }

SDL_Event Key(SDL_Keycode key, bool repeat) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = key;
  e.key.repeat = repeat ? 1 : 0;
  return e;
}

SDL_Event WindowEvent(Uint8 what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  return e;
}

}  // namespace

TEST(WindowTest, PumpTurnsQuitFocusAndF1IntoEngineCalls) {
  // SDL picks its video driver when the video subsystem starts, so the hint has to come first.
  // Override priority puts it ahead of an environment variable. If video is already running, the
  // driver in use stays.
  if (!SDL_WasInit(SDL_INIT_VIDEO)) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
  Engine engine;
  RendererSettings rs;
  rs.window.width = 320;
  rs.window.height = 480;
  rs.samples = 0;
  Renderer& r = Renderer::Start(rs);
  ASSERT_TRUE(r.Ready()) << r.Error();
  // The driver needs no display, but the window itself must be an ordinary one here, not the
  // off-screen kind that the drawing tests ask for.
  ASSERT_FALSE(r.GetWindow()->Offscreen());
  engine.RegisterScene("S", [](Scene&) {});
  engine.LoadSceneNow("S");
  auto& focus = engine.ActiveScene().CreateObject("Listener").AddComponent<FocusRecorder>();
  engine.Frame();

  Push(Key(SDLK_F1, false));
  engine.Frame();
  EXPECT_TRUE(engine.AuthoringView());
  Push(Key(SDLK_F1, true));  // held down: no flicker
  engine.Frame();
  EXPECT_TRUE(engine.AuthoringView());
  Push(Key(SDLK_F1, false));
  engine.Frame();
  EXPECT_FALSE(engine.AuthoringView());

  Push(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
  engine.Frame();
  Push(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
  engine.Frame();
  Push(WindowEvent(SDL_WINDOWEVENT_MINIMIZED));  // minimised without a focus event of its own
  engine.Frame();
  Push(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
  engine.Frame();
  // Lost, gained, minimised, gained: four events give four calls, with minimising reported as a
  // loss of focus.
  EXPECT_EQ(focus.seen, (std::vector<bool>{false, true, false, true}));

  // Checked before the quit event is pushed, to show that none of the earlier events asked the
  // engine to stop.
  EXPECT_FALSE(engine.QuitRequested());
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  Push(quit);
  engine.Frame();
  EXPECT_TRUE(engine.QuitRequested());
}

// The driver's bounds: the smallest of its render buffer and texture sides, and per axis its
// viewport, is the largest frame it can draw.
TEST(WindowTest, TheLargestDrawableSizeIsTheDriversTightestBound) {
  struct Case {
    DrawLimits limits;
    glm::ivec2 largest;
  } const cases[] = {
      {{16384, 16384, {16384, 16384}}, {16384, 16384}},
      {{4096, 8192, {16384, 16384}}, {4096, 4096}},   // the render buffer
      {{8192, 2048, {16384, 16384}}, {2048, 2048}},   // the texture
      {{8192, 8192, {4096, 2048}}, {4096, 2048}},     // the viewport, per axis
      {{0, 0, {0, 0}}, {0, 0}},                       // a driver that said nothing draws nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.limits.renderbuffer << " " << c.limits.texture << " "
                                      << c.limits.viewport[0] << "x" << c.limits.viewport[1]);
    EXPECT_EQ(LargestDrawable(c.limits), c.largest);
  }
}
