#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/assets/asset_loader.h"
#include "engine/runtime/content.h"
#include "engine/serialize/scene_list.h"
#include "tests/serialize/probe.h"

using namespace engine;
using probe::ContentFixture;
using probe::Probe;

namespace {

// Registering the scenes is asserted because the tests rely on the resulting list; a fatal failure
// in SetUp keeps the test body from running.
struct SceneListFixture : ContentFixture {
  std::unique_ptr<Engine> engine;
  void SetUp() override {
    ContentFixture::SetUp();
    engine = std::make_unique<Engine>();
    ASSERT_TRUE(RegisterContentScenes(*engine));
  }
  void TearDown() override {
    engine.reset();
    ContentFixture::TearDown();
  }
  Scene& scene() { return engine->ActiveScene(); }
};

// Polls a scene load each frame, as a boot screen does with its progress bar.
struct ProgressWatcher : Component {
  // Static so that the samples survive the switch, which discards the watcher along with its
  // scene.
  static inline std::vector<float> seen;
  AsyncOperation op;
  // Samples first and then waits for the next frame, so the value at the very start of the load is
  // recorded too.
  Routine Watch() {
    while (!op.IsDone()) {
      seen.push_back(op.Progress());
      co_await NextFrame{};
    }
  }
  void OnStart() override {
    // Index 1 is MainGame in the list Boot, MainGame, Broken.
    op = LoadSceneAsync(1);
    StartRoutine(Watch());
  }
};

}  // namespace

TEST_F(SceneListFixture, TheBuildListComesFromContent) {
  EXPECT_EQ(engine->BuildList(), (std::vector<std::string>{"Boot", "MainGame", "Broken"}));
  ASSERT_TRUE(engine->LoadSceneNow(engine->BuildList()[0]));
  EXPECT_EQ(ActiveSceneName(), "Boot");
  ASSERT_NE(scene().Find("Boot Camera"), nullptr);
  EXPECT_EQ(scene().Find("Boot Camera")->GetComponent<Probe>()->s, "boot");
}

TEST_F(SceneListFixture, LoadingByNameDiscardsEveryObjectOfTheOldScene) {
  ASSERT_TRUE(engine->LoadSceneNow("MainGame"));
  const std::size_t objects = scene().ObjectCount();
  // Refs turn false when their object is destroyed, so they can still be tested after the old
  // scene is gone.
  const Ref<Object> rig(scene().Find("Rig"));
  const Ref<Probe> rigProbe(rig->GetComponent<Probe>());
  const Ref<Object> lid(scene().Find("Crate/Lid"));
  ASSERT_TRUE(rig && rigProbe && lid);
  // Drops the names recorded by the first load, so the list checked at the end holds those of the
  // second load alone.
  probe::Created().clear();

  ASSERT_TRUE(LoadScene("MainGame"));
  EXPECT_TRUE(rig);  // the load happens at the start of the next frame
  engine->Frame();
  EXPECT_FALSE(rig);
  EXPECT_FALSE(rigProbe);
  EXPECT_FALSE(lid);
  EXPECT_EQ(probe::Destroyed().size(), 4u);  // Rig, Bull, Crate, Lid: none of them lives on
  EXPECT_EQ(ActiveSceneName(), "MainGame");
  EXPECT_EQ(engine->SceneLoadCount(), 2u);
  EXPECT_EQ(scene().ObjectCount(), objects);
  Object* newRig = scene().Find("Rig");
  ASSERT_NE(newRig, nullptr);
  EXPECT_EQ(newRig->GetComponent<Probe>()->target.Get(), scene().Find("Rig/Bull"));
  EXPECT_EQ(probe::Created(), (std::vector<std::string>{"Rig", "Bull", "Crate", "Lid"}));
  EXPECT_EQ(Log::ErrorCount(), 0u);
}

TEST_F(SceneListFixture, AnAsynchronousLoadShowsProgressNinetyPercentThenIsDone) {
  engine->RegisterScene("Loader", [](Scene& s) { s.CreateObject("Loader").AddComponent<ProgressWatcher>(); });
  ProgressWatcher::seen.clear();
  ASSERT_TRUE(engine->LoadSceneNow("Loader"));
  engine->Frame();  // starts the load
  // The handle is copied out because the watcher holding it is gone after the switch, while the
  // copy must still report the result.
  const AsyncOperation op = scene().FindComponent<ProgressWatcher>()->op;
  ASSERT_TRUE(op.IsValid());
  EXPECT_EQ(op.SceneName(), "MainGame");

  struct Sample {
    float progress;
    bool done;
    std::string scene;
  };
  // The frame above starts the load and the watcher records 0.0. In the loop's first frame it
  // records 0.9; the second frame switches to MainGame, so the watcher records nothing more.
  std::vector<Sample> samples;
  for (int i = 0; i < 3; ++i) {
    engine->Frame();
    samples.push_back({op.Progress(), op.IsDone(), ActiveSceneName()});
  }
  EXPECT_EQ(samples[0].progress, 0.9f);
  EXPECT_FALSE(samples[0].done);
  EXPECT_EQ(samples[0].scene, "Loader");
  EXPECT_EQ(samples[1].progress, 1.0f);
  EXPECT_TRUE(samples[1].done);
  EXPECT_EQ(samples[1].scene, "MainGame");
  EXPECT_FALSE(op.Failed());
  // What the loading screen saw from inside the game loop, before the switch.
  EXPECT_EQ(ProgressWatcher::seen, (std::vector<float>{0.0f, 0.9f}));
  EXPECT_EQ(Log::ErrorCount(), 0u);
}

TEST_F(SceneListFixture, WithoutWaitingTheProgressRisesToNinetyPercentBeforeTheSwitch) {
  ASSERT_TRUE(engine->LoadSceneNow("Boot"));
  AssetLoader::Get().SetWaitForReads(false);
  const AsyncOperation op = LoadSceneAsync(1);
  float last = 0.0f;
  bool sawNinety = false;
  // The number of frames is not fixed here, so the loop checks rules that hold for any number:
  // progress does not drop, stays at or below 0.9 until done, and Boot remains active until then.
  // The cap keeps a stuck load from hanging the test.
  for (int i = 0; i < 200000 && !op.IsDone(); ++i) {
    engine->Frame();
    EXPECT_GE(op.Progress(), last);
    last = op.Progress();
    if (!op.IsDone()) {
      EXPECT_LE(op.Progress(), 0.9f);
      EXPECT_EQ(ActiveSceneName(), "Boot");
      // At least one frame must end at exactly 0.9; a jump from a lower value straight to 1.0
      // would fail the test.
      sawNinety = sawNinety || op.Progress() == 0.9f;
    }
    std::this_thread::yield();
  }
  ASSERT_TRUE(op.IsDone());
  EXPECT_TRUE(sawNinety);
  EXPECT_EQ(op.Progress(), 1.0f);
  EXPECT_EQ(ActiveSceneName(), "MainGame");
}

TEST_F(SceneListFixture, ASceneThatCannotBeReadIsNeverEntered) {
  ASSERT_TRUE(engine->LoadSceneNow("Boot"));
  const Ref<Object> camera(scene().Find("Boot Camera"));
  const std::string error =
      "Error: scenes/broken_scene.json: $.objects[0].components[0].type: expected a registered component type, found "
      "\"NoSuchComponent\"";

  EXPECT_FALSE(engine->LoadSceneNow("Broken"));
  EXPECT_EQ(Log::ErrorCount(), 1u);
  // True means that the request was accepted; the read fails in the frame that follows and logs
  // the second error.
  ASSERT_TRUE(LoadScene("Broken"));
  engine->Frame();
  EXPECT_EQ(Log::ErrorCount(), 2u);
  // Index 2 is Broken. The handle ends up done and failed at once, so code that waits on IsDone()
  // must also ask Failed().
  const AsyncOperation op = LoadSceneAsync(2);
  engine->RunFrames(3);
  EXPECT_TRUE(op.IsDone());
  EXPECT_TRUE(op.Failed());
  EXPECT_EQ(Log::ErrorCount(), 3u);
  EXPECT_EQ(Log::CountContaining(error), 3u);

  // An index outside the list gives an invalid handle that still counts as done, so a polling loop
  // like ProgressWatcher::Watch ends at once.
  const AsyncOperation outside = LoadSceneAsync(7);
  EXPECT_FALSE(outside.IsValid());
  EXPECT_TRUE(outside.IsDone());
  EXPECT_TRUE(Log::Contains("Error: Scene index 7 is not in the build's scene list"));

  EXPECT_EQ(ActiveSceneName(), "Boot");
  EXPECT_TRUE(camera);  // the boot scene was never touched
  // The load of Boot counts; the three failed attempts do not.
  EXPECT_EQ(engine->SceneLoadCount(), 1u);
}

TEST_F(SceneListFixture, ASceneLoadedAgainIsReadAgainOnceAFileItComesFromChanges) {
  namespace fs = std::filesystem;
  const fs::path content = fs::path(DataDir()) / "content";
  fs::create_directories(content);
  fs::copy(SourceDir() + "/tests/serialize/data", content, fs::copy_options::recursive);
  UseContent(content.string());
  auto rewrite = [&](const std::string& file, const std::string& from, const std::string& to) {
    std::ifstream in(content / file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << file;
    std::ofstream(content / file) << text.replace(at, from.size(), to);
  };
  auto probeOf = [&](const char* path) {
    const Object* o = scene().Find(path);
    return o && o->GetComponent<Probe>() ? o->GetComponent<Probe>()->s : std::string("(none)");
  };
  struct Step {
    const char* what;
    std::string file, from, to;  // the edit made before the load ("" for none)
    const char* scene;
    const char* path;
    std::string expected;
    bool offMainThread;  // loaded by LoadSceneAsync, whose read serves the next load too
  };
  const std::vector<Step> steps = {
      {"first load", "", "", "", "MainGame", "Crate/Lid", "lid", false},
      {"again, nothing changed", "", "", "", "MainGame", "Crate/Lid", "lid", false},
      {"a nested template changed", "templates/crate.json", "\"lid\"", "\"cover\"", "MainGame", "Crate/Lid", "cover", false},
      {"the scene's own file changed", "scenes/boot.json", "\"boot\"", "\"booted\"", "Boot", "Boot Camera", "booted", false},
      {"again after the change", "", "", "", "Boot", "Boot Camera", "booted", false},
      {"off the main thread", "templates/crate.json", "\"cover\"", "\"lid\"", "MainGame", "Crate/Lid", "lid", true},
      {"changed after a read off the main thread", "templates/crate.json", "\"lid\"", "\"cover\"", "MainGame", "Crate/Lid",
       "cover", false},
  };
  for (const Step& step : steps) {
    if (!step.file.empty()) rewrite(step.file, step.from, step.to);
    if (step.offMainThread) {
      const AsyncOperation op = LoadSceneAsync(step.scene);
      for (int i = 0; i < 100 && !op.IsDone(); ++i) engine->Frame();
      ASSERT_TRUE(op.IsDone() && !op.Failed()) << step.what;
    } else {
      ASSERT_TRUE(engine->LoadSceneNow(step.scene)) << step.what;
    }
    EXPECT_EQ(probeOf(step.path), step.expected) << step.what;
  }
  // Once the catalogue is read again, a template's key may name another file, whose text the last
  // read never saw: the scene is read again.
  fs::copy_file(content / "templates/crate.json", content / "templates/crate_b.json");
  rewrite("templates/crate_b.json", "\"cover\"", "\"other file\"");
  rewrite("catalogues/test.json", "templates/crate.json", "templates/crate_b.json");
  Catalogue::Reload();
  ASSERT_TRUE(engine->LoadSceneNow("MainGame"));
  EXPECT_EQ(probeOf("Crate/Lid"), "other file");
  EXPECT_EQ(Log::ErrorCount(), 0u);
}

TEST(ShippedContent, TheSceneListAndEveryCatalogueTemplateLoadCleanly) {
  Log::ToStdout(false);
  Log::ResetCounts();
  Catalogue::Reload();
  Engine engine;
  ASSERT_TRUE(RegisterContentScenes(engine));
  ASSERT_GE(engine.BuildList().size(), 2u);
  EXPECT_EQ(engine.BuildList()[1], "MainGame");
  // EXPECT inside the loops names a failing scene or template through SCOPED_TRACE and still tries
  // the rest.
  for (const std::string& name : engine.BuildList()) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(engine.LoadSceneNow(name));
    EXPECT_EQ(engine.ActiveSceneName(), name);
  }
  for (const std::string& key : Catalogue::Keys("template")) {
    SCOPED_TRACE(key);
    EXPECT_NE(LoadTemplate(key), nullptr);
  }
  EXPECT_EQ(Log::ErrorCount(), 0u);
  Log::ToStdout(true);
}
