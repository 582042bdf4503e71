// Drawing for real, off-screen through Mesa: a lit, foggy scene under a gradient sky with a
// particle burst, 3D text and a UI label and button, written to PNG and checked pixel by pixel.
#include <gtest/gtest.h>

#include <cstdio>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_settings.h"
#include "engine/render/renderer.h"
#include "engine/render/text_mesh.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_layout.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_system.h"
#include "tests/render/render_test_support.h"

using namespace engine;
using testing_support::Near;
using testing_support::Show;

namespace {

// The render target and the projections to screen points share this size, so a projected point can
// be used directly as a pixel position in the captured picture.
constexpr int kWidth = 540, kHeight = 960;
const Color kFog{0.85f, 0.55f, 0.75f, 1.0f};
const Color kSkyTop{0.1f, 0.3f, 0.9f, 1.0f};
// Red in the sky runs from 0.1 at the top to 0.7 at the horizon, well under the 0.95 that the
// white test asks for, so label glyphs can be counted against it.
const Color kSkyHorizon{0.7f, 0.85f, 1.0f, 1.0f};
const Color kButtonGreen{0.1f, 0.75f, 0.2f, 1.0f};

MaterialKey Paint(const char* name, Color c, Shading s = Shading::Lit) {
  MaterialKey m = MaterialLibrary::Create(name, s);
  m->SetColor(c);
  return m;
}

Object& Prop(Scene& s, const char* name, const char* mesh, const MaterialKey& m, Vec3 at, Vec3 scale = Vec3(1)) {
  Object& o = s.CreateObject(name);
  o.SetPosition(at);
  o.SetLocalScale(scale);
  auto& r = o.AddComponent<MeshRenderer>();
  r.mesh = MeshKey::Named(mesh);
  r.material = m;
  return o;
}

// One value serves as both anchors and the pivot, so the widget keeps its given size and hangs
// from the matching point of its parent. The label's {0.5, 1} with position {0, -60} puts its top
// edge 60 units below the canvas top; the button's {0.5, 0} with {0, 160} puts its bottom edge 160
// units above the canvas bottom.
Object& UiWidget(Scene& s, const char* name, Object& parent, glm::vec2 anchor, glm::vec2 position, glm::vec2 size) {
  Object& o = s.CreateObject(name, &parent);
  auto& r = o.AddComponent<RectLayout>();
  r.anchorMin = r.anchorMax = r.pivot = anchor;
  r.position = position;
  r.size = size;
  return o;
}

// The placements and colours here are tied to the checks in the showcase test, which projects
// several of these objects to the screen and looks for their colours there. Moving, recolouring or
// adding an object can change those pixels or the expected draw count.
void BuildShowcase(Scene& s) {
  Object& camObj = s.CreateObject("Main Camera");
  camObj.SetTag("MainCamera");
  camObj.SetPosition({0, 3, -8});
  camObj.SetEulerAngles({8, 0, 0});
  camObj.AddComponent<Camera>().fieldOfView = 60;

  MaterialKey sky = MaterialLibrary::Create("Test-ShowcaseSky", Shading::Sky);
  sky->SetColor("_TopColor", kSkyTop);
  sky->SetColor("_HorizonColor", kSkyHorizon);
  sky->SetColor("_BottomColor", {0.5f, 0.5f, 0.5f, 1});
  // An exponent of 1 keeps the gradient linear in the height of the view ray, which the expected
  // sky colour in the showcase test relies on.
  sky->SetFloat("_Exponent", 1.0f);
  auto& env = s.CreateObject("Environment").AddComponent<RenderEnvironment>();
  env.fog = true;
  env.fogColor = kFog;
  // The camera stands at z = -8. The crate at z = 3 is about 11 units away, short of where fog
  // starts, while the wall near z = 150 is over 150 units away, far past where it is complete.
  env.fogStart = 20;
  env.fogEnd = 60;
  env.skybox = sky;
  Object& sun = s.CreateObject("Sun");
  sun.SetEulerAngles({50, -30, 0});
  sun.AddComponent<Light>().intensity = 0.55f;

  Prop(s, "Ground", "plane", Paint("Test-Grass", {0.35f, 0.7f, 0.3f, 1}), {0, 0, 150}, {40, 1, 40});
  Prop(s, "Far Wall", "box", Paint("Test-Wall", {0.9f, 0.9f, 0.9f, 1}), {0, 20, 150}, {400, 40, 1});
  Prop(s, "Crate", "box", Paint("Test-Crate", {0.9f, 0.15f, 0.1f, 1}), {-2.2f, 0.75f, 3}, Vec3(1.5f));
  Prop(s, "Ball", "sphere", Paint("Test-Ball", {0.15f, 0.3f, 0.95f, 1}), {2.2f, 1.0f, 5}, Vec3(2.0f));
  Prop(s, "Barrel", "cylinder", Paint("Test-Barrel", {0.95f, 0.8f, 0.1f, 1}), {0, 0.75f, 12}, {1, 0.75f, 1});
  Prop(s, "Ramp", "wedge", Paint("Test-Ramp", {0.6f, 0.6f, 0.65f, 1}), {0, 0.5f, 20}, {4, 1, 4});
  Prop(s, "Cone", "cone", Paint("Test-Cone", {1.0f, 0.5f, 0.1f, 1}), {-4, 0.5f, 14});
  Prop(s, "Pill", "capsule", Paint("Test-Pill", {0.8f, 0.3f, 0.8f, 1}), {4, 1, 14});

  Object& burst = s.CreateObject("Burst");
  burst.SetPosition({0, 1.2f, 2});
  auto& ps = burst.AddComponent<ParticleSystem>();
  // The single burst supplies every particle: a rate of 0 adds none later, and the 5 second
  // lifetime outlasts the simulated time, so the statistics should still report all 120 at the
  // capture.
  ps.burst = 120;
  ps.rate = 0;
  ps.spread = 180;
  ps.speed = {2.0f, 4.0f};
  ps.size = {0.35f, 0.5f};
  ps.lifetime = {5, 5};
  // Start and end colours are equal so that the sparks stay orange at any age and the colour count
  // does not depend on when the frame is taken.
  ps.startColor = {1.0f, 0.45f, 0.0f, 1.0f};
  ps.endColor = {1.0f, 0.45f, 0.0f, 1.0f};
  // A fixed seed repeats the same spread of sparks, which the comparison between the two graphics
  // APIs needs.
  ps.seed = 3;

  Object& text = s.CreateObject("Score");
  text.SetPosition({0, 4.2f, 4});
  auto& tm = text.AddComponent<TextMesh>();
  tm.text = "+$25";
  tm.color = {1.0f, 0.95f, 0.1f, 1};
  tm.size = 1.2f;

  Object& canvas = s.CreateObject("Canvas");
  canvas.AddComponent<Canvas>();
  s.CreateObject("EventSystem").AddComponent<EventSystem>();
  Object& level = UiWidget(s, "Level Label", canvas, {0.5f, 1}, {0, -60}, {800, 140});
  auto& label = level.AddComponent<Label>();
  label.text = "Level 1";
  label.fontSize = 110;
  label.color = Color::White();
  Object& play = UiWidget(s, "Play", canvas, {0.5f, 0}, {0, 160}, {560, 180});
  auto& img = play.AddComponent<Image>();
  img.sprite = SpriteKey::Named("Rounded");
  img.color = kButtonGreen;
  play.AddComponent<Button>();
  Object& caption = s.CreateObject("Caption", &play);
  auto& cl = caption.AddComponent<Label>();
  cl.text = "PLAY";
  cl.fontSize = 90;
}

// Carries everything the checks need out of Render, whose engine and scene are gone once it
// returns. The four named points and the two rectangles are in screen pixels with y up, while
// topLeftRay is a unit direction in world space.
struct Picture {
  Bitmap image;
  UiRect label, button;
  glm::vec3 burst, text, wall, crate;
  glm::vec3 topLeftRay;
  Renderer::FrameStats stats;
};

// Runs the showcase for a few frames on the chosen graphics API and captures the last one.
Picture Render(GraphicsApi api) {
  Picture pic;
  Engine engine;
  RendererSettings rs;
  rs.window.offscreen = true;
  rs.window.width = kWidth;
  rs.window.height = kHeight;
  rs.window.api = api;
  Renderer& r = Renderer::Start(rs);
  // GoogleTest's ASSERT macros work only in functions returning void, so a failed start is
  // recorded here and followed by an explicit return. The picture is then empty, and the callers'
  // size or emptiness checks end their tests before any pixel is read.
  EXPECT_TRUE(r.Ready()) << r.Error();
  if (!r.Ready()) return pic;
  engine.RegisterScene("Showcase", &BuildShowcase);
  engine.LoadSceneNow("Showcase");
  // Fifteen steps of 0.02 s make 0.3 s of play. At starting speeds of 2 to 4 units a second the
  // sparks cover about 0.6 to 1.2 units, enough to open out while staying near the burst's centre.
  for (int i = 0; i < 15; ++i) engine.Frame(0.02f);
  pic.image = r.Capture();
  pic.stats = r.Stats();
  // The positions are read after the last frame, with no further step in between, so they match
  // what the capture shows.
  Scene& s = engine.ActiveScene();
  const glm::vec2 screen(kWidth, kHeight);
  Camera* cam = Camera::Main();
  pic.burst = *cam->WorldToScreenPoint(s.Find("Burst")->Position(), screen);
  pic.text = *cam->WorldToScreenPoint(s.Find("Score")->Position(), screen);
  // The wall is 1 unit deep around z = 150, so its near face is at 149.5 and this point lies just
  // in front of it. A height of 30 is within the wall's 40 and well above the props.
  pic.wall = *cam->WorldToScreenPoint({-25, 30, 149.4f}, screen);
  pic.crate = *cam->WorldToScreenPoint(s.Find("Crate")->Position(), screen);
  pic.label = *UiSystem::ScreenRect(*s.Find("Canvas/Level Label"));
  pic.button = *UiSystem::ScreenRect(*s.Find("Canvas/Play"));
  // The view ray through the top-left pixel, to work out the sky colour there.
  const glm::mat4 inv = glm::inverse(cam->Projection(screen.x / screen.y) * cam->View());
  // Aims at the centre of the pixel, not its corner. Clip space spans 2 units, so one pixel is
  // 2/540 wide and 2/960 high, and half of each is 1/540 and 1/960. The depth of 0.5 is a free
  // choice, since other depths on the same ray give the same direction.
  const glm::vec4 far = inv * glm::vec4(-1 + 1.0f / kWidth, 1 - 1.0f / kHeight, 0.5f, 1);
  // Dividing by w undoes the perspective, and subtracting the camera position leaves the
  // direction, whose y component drives the sky gradient.
  pic.topLeftRay = glm::normalize(glm::vec3(far) / far.w - cam->GetObject().Position());
  return pic;
}

// Picture rows run top down; screen points have y up.
Color PixelAtScreen(const Bitmap& b, float x, float y) { return b.At(static_cast<int>(x), b.height - 1 - static_cast<int>(y)); }

// Bounds are cut to whole pixels and the upper ones are excluded, so a span from 10 to 170 covers
// 160 columns. They are not clamped, so the area has to lie inside the picture.
int CountIn(const Bitmap& b, glm::vec2 min, glm::vec2 max, const std::function<bool(const Color&)>& test) {
  int n = 0;
  for (int y = static_cast<int>(min.y); y < static_cast<int>(max.y); ++y)
    for (int x = static_cast<int>(min.x); x < static_cast<int>(max.x); ++x)
      if (test(PixelAtScreen(b, static_cast<float>(x), static_cast<float>(y)))) ++n;
  return n;
}

}  // namespace

TEST(ScreenshotTest, ShowcaseSceneDrawsItsSkyFogEffectsTextAndUi) {
  const Picture pic = Render(GraphicsApi::Desktop);
  ASSERT_EQ(pic.image.width, kWidth);
  ASSERT_EQ(pic.image.height, kHeight);

  const std::string path = ::testing::TempDir() + "stampedo_showcase.png";
  std::string error;
  ASSERT_TRUE(WritePng(path, pic.image, &error)) << error;
  const auto back = ReadPng(path);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->rgba, pic.image.rgba) << "the PNG holds the frame";
  std::printf("showcase written to %s\n", path.c_str());

  // The sky at the top: the gradient the sky material gives for the ray through that pixel.
  const float up = pic.topLeftRay.y;
  // The blend below covers only the part between horizon and top. A ray pointing downwards would
  // bring in the sky's bottom colour instead.
  ASSERT_GT(up, 0.0f);
  // Each channel moves from horizon to top by the height of the ray: at up = 0.5, red would be 0.7
  // + (0.1 - 0.7) * 0.5 = 0.4.
  const Color expectedSky{kSkyHorizon.r + (kSkyTop.r - kSkyHorizon.r) * up, kSkyHorizon.g + (kSkyTop.g - kSkyHorizon.g) * up,
                          kSkyHorizon.b + (kSkyTop.b - kSkyHorizon.b) * up, 1};
  const Color top = pic.image.At(0, 0);
  EXPECT_TRUE(Near(top, expectedSky, 0.02f)) << Show(top) << " vs " << Show(expectedSky);

  // Far away, the wall (white) and the grass (green) have both gone to the fog's colour.
  const Color wall = PixelAtScreen(pic.image, pic.wall.x, pic.wall.y);
  EXPECT_TRUE(Near(wall, kFog, 0.01f)) << Show(wall);
  const Color farGrass = PixelAtScreen(pic.image, 20, pic.wall.y - 40);
  EXPECT_TRUE(Near(farGrass, kFog, 0.03f)) << Show(farGrass);

  // Near by, no fog: the crate is lit red.
  const Color crate = PixelAtScreen(pic.image, pic.crate.x, pic.crate.y);
  // Lighting scales the paint's {0.9, 0.15, 0.1}, so the limits ask only for a clearly red pixel
  // instead of an exact colour.
  EXPECT_GT(crate.r, 0.5f) << Show(crate);
  EXPECT_LT(crate.g, 0.3f) << Show(crate);

  // The burst: orange sparks around where it went off.
  const auto orange = [](const Color& c) { return c.r > 0.8f && c.g > 0.3f && c.g < 0.6f && c.b < 0.2f; };
  const glm::vec2 b(pic.burst);
  // The area is 160 by 160, or 25600 pixels, so this asks for roughly 4 percent of it to be
  // orange.
  EXPECT_GT(CountIn(pic.image, b - glm::vec2(80), b + glm::vec2(80), orange), 1000);

  // The 3D text, in yellow.
  const auto yellow = [](const Color& c) { return c.r > 0.85f && c.g > 0.8f && c.b < 0.3f; };
  const glm::vec2 t(pic.text);
  EXPECT_GT(CountIn(pic.image, t - glm::vec2(120, 50), t + glm::vec2(120, 50), yellow), 400);

  // The label: white glyphs over the sky, where the sky has no white of its own.
  const auto white = [](const Color& c) { return c.r > 0.95f && c.g > 0.95f && c.b > 0.95f; };
  const int labelWhite = CountIn(pic.image, pic.label.min, pic.label.max, white);
  EXPECT_GT(labelWhite, 1500);
  // The same area moved 150 pixels down acts as a control: a count of zero there shows that the
  // white found above came from the glyphs.
  EXPECT_EQ(CountIn(pic.image, pic.label.min - glm::vec2(0, 150), pic.label.max - glm::vec2(0, 150), white), 0)
      << "just below the label the sky has no white";

  // The button: a green face with its white caption.
  const auto green = [](const Color& c) { return c.g > 0.6f && c.r < 0.25f && c.b < 0.35f; };
  const glm::vec2 bs = pic.button.Size();
  // Half the rectangle is enough, because the rounded corners and the caption take away some of
  // the green.
  EXPECT_GT(CountIn(pic.image, pic.button.min, pic.button.max, green), static_cast<int>(bs.x * bs.y * 0.5f));
  EXPECT_GT(CountIn(pic.image, pic.button.min, pic.button.max, white), 800);

  // The sky; seven mesh shapes; the particles; the text's font page; the overlay's label, button
  // sprite and caption.
  EXPECT_EQ(pic.stats.drawCalls, 13);
  EXPECT_EQ(pic.stats.particles, 120);
}

// The same frame through OpenGL ES 3.0, as a phone would draw it: the shaders keep to the ES subset.
TEST(ScreenshotTest, PhoneGraphicsApiDrawsTheSamePicture) {
  const Picture desktop = Render(GraphicsApi::Desktop);
  const Picture phone = Render(GraphicsApi::Mobile);
  ASSERT_EQ(desktop.image.rgba.size(), phone.image.rgba.size());
  // Two failed renders would also have equal sizes, so emptiness is ruled out separately before
  // the division by the size.
  ASSERT_FALSE(desktop.image.rgba.empty());
  double diff = 0;
  // Bytes are widened to int so that the difference can be negative before abs. The limit applies
  // to the mean, so single pixels along edges may differ by much more if the rest agree.
  for (std::size_t i = 0; i < desktop.image.rgba.size(); ++i) diff += std::abs(int(desktop.image.rgba[i]) - int(phone.image.rgba[i]));
  EXPECT_LT(diff / desktop.image.rgba.size(), 1.0) << "mean difference per channel, out of 255";
}

TEST(ScreenshotTest, NoCameraStillDrawsTheUi) {
  Engine engine;
  Renderer& r = Renderer::Start(testing_support::Offscreen(200, 200));
  ASSERT_TRUE(r.Ready()) << r.Error();
  engine.RegisterScene("Menu", [](Scene& s) {
    Object& canvas = s.CreateObject("Canvas");
    canvas.AddComponent<Canvas>().referenceResolution = {200, 200};
    canvas.AddComponent<Image>().color = Color::Red();  // fills the screen
  });
  engine.LoadSceneNow("Menu");
  engine.Frame();
  const Bitmap pic = r.Capture();
  ASSERT_EQ(pic.width, 200);
  EXPECT_TRUE(Near(pic.At(100, 100), Color::Red(), 0.01f)) << Show(pic.At(100, 100));
  // With no camera neither sky nor meshes are drawn, which leaves the canvas image as the single
  // draw.
  EXPECT_EQ(r.Stats().drawCalls, 1);
}
