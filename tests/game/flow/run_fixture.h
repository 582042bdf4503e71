// A small game scene built in code, with everything the run flow touches: the managers, the rig
// with the bull, its colliders, ragdoll bones and horns, the main camera, and the five panels on
// a canvas of 1080 x 1920 units shown on a screen of the same size (one unit per pixel). The
// store lives in a fresh folder and the device services record what they are asked.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/anim/animator.h"
#include "engine/audio/audio.h"
#include "engine/audio/audio_source.h"
#include "engine/device/device.h"
#include "engine/input/input.h"
#include "engine/path/bezier_path.h"
#include "engine/path/path_follower.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "engine/runtime/engine.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_layout.h"
#include "engine/ui/selectable.h"
#include "game/bull/player_move.h"
#include "game/flow/audio_service.h"
#include "game/flow/effects_manager.h"
#include "game/flow/game_manager.h"
#include "game/flow/level_controller.h"
#include "game/flow/lobby_service.h"
#include "game/level/particle_spawner.h"
#include "game/rage/horns.h"
#include "game/smash/bull_collision.h"
#include "game/smash/horn_collision.h"
#include "tests/game/flow/run_parts.h"
#include "tests/store/store_fixture.h"

namespace run_test {

using namespace engine;

// Where the test widgets sit, in screen pixels.
inline constexpr glm::vec2 kScreen{1080.0f, 1920.0f};
// Has to stay clear of the settings panel's widgets too: the haptics switch at x 700 is 200 wide,
// so its left edge is at 600, 60 pixels away.
inline constexpr glm::vec2 kOpenView{540.0f, 900.0f};       // no widget there
inline constexpr glm::vec2 kSettingsButton{960.0f, 1850.0f};
inline constexpr glm::vec2 kBanner{150.0f, 50.0f};          // a plain image: catches fingers, selects nothing

// Borrowed pointers into the loaded scene, null until BuildRunScene fills them. The scene owns the
// objects, so a pointer copied out of here must not be used after a reload.
struct RunScene {
  game::GameManager* manager = nullptr;
  game::LobbyService* lobby = nullptr;
  game::LevelController* levels = nullptr;
  game::EffectsManager* effects = nullptr;
  game::AudioService* audio = nullptr;
  Object* rig = nullptr;
  PathFollower* follower = nullptr;
  Object* bull = nullptr;
  game::PlayerMove* move = nullptr;
  Animator* bullAnimator = nullptr;
  Object* smoke = nullptr;
  Object* bullRig = nullptr;
  Object* bone = nullptr;
  Object* hiddenBone = nullptr;
  Object* horn = nullptr;
  Object* camera = nullptr;
  Animator* cameraAnimator = nullptr;
  Object *mainHUD = nullptr, *inGameHUD = nullptr, *failed = nullptr, *complete = nullptr, *settings = nullptr;
  Label *levelText = nullptr, *targetText = nullptr, *endBarText = nullptr;
  Animator *targetAnim = nullptr, *flashAnim = nullptr;
  Image* endBar = nullptr;
  Button *next = nullptr, *retry = nullptr, *settingsButton = nullptr;
};

// `centre` is measured from the parent's corner, not from its middle, so a widget inside another
// widget takes coordinates local to that one.
inline Object& Widget(Scene& scene, const char* name, Object& parent, glm::vec2 centre, glm::vec2 size) {
  Object& o = scene.CreateObject(name, &parent);
  auto& r = o.AddComponent<RectLayout>();
  // Both anchors sit on the same corner, so the widget does not stretch with its parent and `size`
  // is its real size.
  r.anchorMin = r.anchorMax = {0, 0};
  r.position = centre;
  r.size = size;
  return o;
}

// The image shares the button's object, which is where the sprite checks of the settings tests
// look for it. A button covers 100 pixels to each side of its centre and 50 above and below.
inline Button& MakeButton(Scene& scene, const char* name, Object& parent, glm::vec2 centre) {
  Object& o = Widget(scene, name, parent, centre, {200, 100});
  o.AddComponent<Image>();
  return o.AddComponent<Button>();
}

// Builds the scene into `scene`; `s` receives the parts.
inline void BuildRunScene(Scene& scene, RunScene& s) {
  Object& managers = scene.CreateObject("Managers");
  s.levels = &managers.AddComponent<game::LevelController>();
  // Ten equal entries: whichever index from 0 to 9 a stored level leads to, the value is 100.
  s.levels->LevelDamage.assign(10, 100);
  managers.AddComponent<game::ParticleSpawner>();  // no level templates: the choice spawns nothing
  s.effects = &managers.AddComponent<game::EffectsManager>();
  // Two sources sit on one object, so a lookup by type could not tell them apart; the audio
  // service gets a reference to each instead.
  auto& music = managers.AddComponent<AudioSource>();
  auto& shouts = managers.AddComponent<AudioSource>();
  s.audio = &managers.AddComponent<game::AudioService>();
  s.audio->soundEffect = Ref<AudioSource>(&music);
  s.audio->soundPlayOneShot = Ref<AudioSource>(&shouts);
  s.audio->bgClip = AudioClips::Get("music_drive");
  s.audio->HumanShout = AudioClips::Get("shout");

  // At 20 units a second a frame of 0.02 s covers 0.4 units, so the 200 units of track last 10
  // seconds, or 500 frames.
  s.follower = &RigOnStraightTrack(scene, 200.0f, 20.0f);
  s.rig = &s.follower->GetObject();
  s.bull = &scene.CreateObject("Bull", s.rig);
  s.bull->SetTag("Player");
  auto& body = s.bull->AddComponent<Rigidbody>();
  // Kinematic, so the bull goes where the rig and the steering put it and gravity does not pull it
  // off the track.
  body.isKinematic = true;
  s.bull->AddComponent<BoxCollider>().size = {1.6f, 2.0f, 3.0f};
  // Both body colliders are enabled here, while the run loaded from the templates starts with its
  // sphere switched off. A test that counts contacts per collider can therefore differ between the
  // two scenes.
  s.bull->AddComponent<SphereCollider>().radius = 0.8f;
  s.bullAnimator = &s.bull->AddComponent<Animator>();
  s.bull->AddComponent<game::BullCollision>();
  s.smoke = &scene.CreateObject("Smoke", s.bull);
  s.bullRig = &scene.CreateObject("BullRig", s.bull);
  // Builds a bone in its waiting state: a kinematic body, and a collider that is switched off so
  // that it meets nothing until the ragdoll is released.
  auto bone = [&](const char* name, Vec3 at, bool active) {
    Object& b = scene.CreateObject(name, s.bullRig);
    b.SetLocalPosition(at);
    b.SetActive(active);
    b.AddComponent<Rigidbody>().isKinematic = true;
    b.AddComponent<BoxCollider>().SetEnabled(false);
    return &b;
  };
  s.bone = bone("Body", {0, 1.5f, 0}, true);
  // An inactive bone beside the active one, for checking what releasing the ragdoll does to
  // objects that are switched off.
  s.hiddenBone = bone("Spare", {0, 1.5f, 1}, false);
  s.horn = &scene.CreateObject("Horn", s.bullRig);
  s.horn->SetLocalPosition({0, 2.5f, -1.5f});
  s.horn->AddComponent<Rigidbody>().isKinematic = true;
  // Unlike the bones' colliders this one stays enabled, because the horn has to hit things while
  // the bull is still running.
  s.horn->AddComponent<SphereCollider>().radius = 0.3f;
  s.horn->AddComponent<game::HornCollision>();
  s.move = &AddPlayerMove(*s.bull, *s.rig, *s.bullAnimator, *s.smoke, 0.5f, 90.0f);
  auto& camera = AddMainCamera(scene, *s.rig);
  s.camera = &camera.GetObject();
  s.cameraAnimator = &s.camera->AddComponent<Animator>();

  // Added once the rig, the bones and the camera exist, since its references point at them.
  s.manager = &managers.AddComponent<game::GameManager>();
  s.manager->player = Ref<Object>(s.rig);
  s.manager->bullRig = Ref<Object>(s.bullRig);
  s.manager->_mainCamera = Ref<Camera>(&camera);

  scene.CreateObject("EventSystem").AddComponent<EventSystem>();
  Object& canvas = scene.CreateObject("Canvas");
  canvas.AddComponent<Canvas>();
  // Panels are switched on or off before their widgets are added, so whatever is put under a
  // hidden panel is inactive in the hierarchy from the start.
  auto panel = [&](const char* name, bool shown) {
    Object& p = scene.CreateObject(name, &canvas);
    p.SetActive(shown);
    return &p;
  };
  s.mainHUD = panel("MainHUD", true);
  s.inGameHUD = panel("InGameHUD", false);
  s.failed = panel("LevelFailed", false);
  s.complete = panel("LevelComplete", false);
  s.settings = panel("Settings", false);
  s.levelText = &Widget(scene, "LevelText", *s.mainHUD, {540, 1600}, {600, 120}).AddComponent<Label>();
  s.settingsButton = &MakeButton(scene, "SettingsButton", *s.mainHUD, kSettingsButton);
  Widget(scene, "Banner", *s.mainHUD, kBanner, {300, 100}).AddComponent<Image>();
  Object& target = Widget(scene, "Target", *s.inGameHUD, {540, 1700}, {400, 120});
  s.targetAnim = &target.AddComponent<Animator>();
  // Local to Target: (200, 60) is the middle of its 400 x 120, so the text covers its parent
  // exactly.
  Object& targetText = Widget(scene, "TargetText", target, {200, 60}, {400, 120});
  s.targetText = &targetText.AddComponent<Label>();
  // A second animator, apart from the one on Target, so a test can tell a flash of the text from
  // an animation of the whole target.
  s.flashAnim = &targetText.AddComponent<Animator>();
  s.retry = &MakeButton(scene, "RetryButton", *s.failed, {540, 600});
  s.endBar = &Widget(scene, "EndBar", *s.complete, {540, 1000}, {800, 60}).AddComponent<Image>();
  s.endBar->SetFillAmount(0.0f);
  s.endBarText = &Widget(scene, "EndBarText", *s.complete, {540, 1100}, {800, 100}).AddComponent<Label>();
  s.next = &MakeButton(scene, "NextButton", *s.complete, {540, 600});

  // Comes last because it refers to panels and widgets from all over the canvas. The references
  // are filled in right away, before the first frame runs.
  s.lobby = &managers.AddComponent<game::LobbyService>();
  s.lobby->_levelFailed = Ref<Object>(s.failed);
  s.lobby->_levelCompleteHUD = Ref<Object>(s.complete);
  s.lobby->_mainHUD = Ref<Object>(s.mainHUD);
  s.lobby->_inGameHUD = Ref<Object>(s.inGameHUD);
  s.lobby->_settingsHUD = Ref<Object>(s.settings);
  s.lobby->_buttonNextLevel = Ref<Button>(s.next);
  s.lobby->_buttonRetryLevel = Ref<Button>(s.retry);
  s.lobby->_buttonSettings = Ref<Button>(s.settingsButton);
  s.lobby->_LevelInfoText = Ref<Label>(s.levelText);
  s.lobby->_LevelDamageTargetText = Ref<Label>(s.targetText);
  s.lobby->_textTargetAnim = Ref<Animator>(s.targetAnim);
  s.lobby->_textTargetIncreaseAnim = Ref<Animator>(s.flashAnim);
  s.lobby->_endProgressionBarImage = Ref<Image>(s.endBar);
  s.lobby->_textEndprogressionBar = Ref<Label>(s.endBarText);
}

// The engine with "MainGame" registered as the scene above; Load() enters it.
class RunFixture : public store_test::StoreFixture {
 public:
  std::unique_ptr<Engine> engine;
  RunScene s;
  // The recorders are borrowed from the device services and are not deleted here; use them only
  // between SetUp and TearDown.
  RecordingHaptics* haptics = nullptr;
  RecordingAds* ads = nullptr;
  // How often the scene has been built in this test: 1 after Load(), and one more for each reload,
  // which is how a restart can be noticed.
  int loads = 0;

  void SetUp() override {
    StoreFixture::SetUp();
    // The base class has to run first, as it provides `dir`. If this fails, the test body is
    // skipped but TearDown still runs, with `engine` null.
    ASSERT_TRUE(Store::Open(dir.string()));
    auto device = DeviceServices::UseRecording();
    haptics = &device.haptics;
    ads = &device.ads;
    Input::Reset();
    Input::SetScreenSize(kScreen);
    // The pause is global and outlives an engine, so a test that left the sound off would
    // otherwise affect the next one.
    AudioListener::SetPaused(false);
    engine = std::make_unique<Engine>();
    engine->RegisterScene("MainGame", [this](Scene& scene) {
      // Runs on every load, so no pointer to the previous scene's objects survives a reload.
      s = RunScene{};
      ++loads;
      BuildRunScene(scene, s);
    });
  }
  void TearDown() override {
    // The engine goes first, while the store and the device services that its components use are
    // still there.
    engine.reset();
    Input::Reset();
    AudioListener::SetPaused(false);
    DeviceServices::Reset();
    StoreFixture::TearDown();
  }
  // Loads the scene and runs its first frame.
  void Load() {
    // A failed load returns from Load() only, not from the test that called it.
    ASSERT_TRUE(engine->LoadSceneNow("MainGame"));
    engine->Frame(0.02f);
  }
  // Fixed steps keep the timing repeatable: 50 frames are one second.
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine->Frame(0.02f);
  }
  // A finger goes down at `at` in the next frame, and up in the one after.
  void Tap(glm::vec2 at, int finger = 0) {
    // Each event gets a frame of its own, so the press is handled before the release. A tap
    // therefore moves the game on by 0.04 s.
    Input::PushTouchDown(finger, at);
    Step();
    Input::PushTouchUp(finger);
    Step();
  }
};

}  // namespace run_test
