/*
 * Tests how template loads and copies requested from the asset loader arrive, fail and end, with a
 * headless engine driven frame by frame. A request returns a handle at once; a later
 * engine->Frame() delivers the result and runs the callbacks given to OnCompleted, so the tests
 * check state on both sides of that call. The engine must be built after the content fixture is
 * set up and destroyed before it is torn down. The frame counter, the log and the probe's records
 * are shared static state, so tests compare with a frame count taken at the start instead of
 * absolute numbers.
 */
#include <gtest/gtest.h>

#include <thread>

#include "engine/assets/asset_loader.h"
#include "engine/runtime/time.h"
#include "tests/serialize/probe.h"

using namespace engine;
using probe::ContentFixture;
using probe::Probe;

namespace {

// Each test starts in the scene Stage with one object, Parent. Stage is registered as a function,
// so loading it again, as OperationsEndWithTheirScene does, builds a fresh Parent.
struct LoaderFixture : ContentFixture {
  std::unique_ptr<Engine> engine;
  void SetUp() override {
    ContentFixture::SetUp();
    engine = std::make_unique<Engine>();  // headless: due reads are waited for, arrivals replay exactly
    engine->RegisterScene("Stage", [](Scene& s) { s.CreateObject("Parent"); });
    engine->LoadSceneNow("Stage");
  }
  void TearDown() override {
    engine.reset();
    ContentFixture::TearDown();
  }
  Scene& scene() { return engine->ActiveScene(); }
  AssetLoader& loader() { return AssetLoader::Get(); }
};

const AssetReference kCrate("test/crate");

}  // namespace

TEST_F(LoaderFixture, ALoadAndACopyArriveOnTheMainThreadAFrameLaterAndAreReleased) {
  const auto mainThread = std::this_thread::get_id();
  ASSERT_TRUE(kCrate.KeyIsValid());
  EXPECT_EQ(kCrate.Key(), "test/crate");
  Object& parent = *scene().Find("Parent");
  parent.SetPosition({10, 0, 0});
  // Read before both requests: each callback must see this count plus one, which proves a delay of
  // one frame whatever number the counter starts from.
  const std::uint64_t requested = Time::frameCount;

  std::vector<std::string> events;
  LoadHandle load = loader().LoadTemplate(kCrate);
  // The callback captures locals by reference, which holds because engine->Frame() below runs it
  // before the test returns.
  load.OnCompleted([&](const LoadHandle& h) {
    events.push_back("load");
    EXPECT_EQ(std::this_thread::get_id(), mainThread);
    EXPECT_EQ(Time::frameCount, requested + 1);
    EXPECT_TRUE(h.Succeeded());
  });
  // The pose is in world space although a parent is given: with Parent at x = 10, the copy's
  // Position() must still read 12, not 22. A quarter turn about y has the quaternion part y =
  // sin(45 degrees) = 0.7071, the value checked below.
  CopyHandle copy = loader().Instantiate(kCrate, {12, 1, 0}, AngleAxis(90.0f, {0, 1, 0}), &parent);
  Object* arrived = nullptr;
  copy.OnCompleted([&](const CopyHandle& h) {
    events.push_back("copy");
    EXPECT_EQ(std::this_thread::get_id(), mainThread);
    EXPECT_EQ(Time::frameCount, requested + 1);
    arrived = h.Result();
  });
  // Nothing arrives inside the request.
  EXPECT_TRUE(load.IsValid());
  EXPECT_FALSE(load.IsDone());
  EXPECT_FALSE(copy.IsDone());
  EXPECT_EQ(load.Result(), nullptr);
  EXPECT_TRUE(events.empty());

  engine->Frame();
  EXPECT_EQ(events, (std::vector<std::string>{"load", "copy"}));  // in request order
  ASSERT_NE(load.Result(), nullptr);
  ASSERT_NE(arrived, nullptr);
  EXPECT_EQ(copy.Result(), arrived);
  EXPECT_EQ(arrived->Parent(), &parent);
  EXPECT_NEAR(glm::distance(arrived->Position(), Vec3(12, 1, 0)), 0.0f, 1e-5f);
  EXPECT_NEAR(arrived->Rotation().y, 0.7071f, 1e-3f);
  // Created at arrival, parents first, and started in the same frame.
  EXPECT_EQ(probe::Created(), (std::vector<std::string>{"Crate", "Lid"}));
  // The reference from Crate to Lid must point at this copy's own Lid, not at some other object
  // made from the same template.
  EXPECT_EQ(arrived->GetComponent<Probe>()->target.Get(), arrived->Find("Lid"));
  EXPECT_EQ(loader().CopyCount(), 1u);

  // A Ref turns false once its object is gone, where the raw pointer would dangle. ReleaseInstance
  // ends the handle at once, but the object lives until the next frame, which is why made can
  // still be dereferenced for the second release.
  const Ref<Object> made(arrived);
  EXPECT_TRUE(loader().ReleaseInstance(*arrived));
  EXPECT_FALSE(copy.IsValid());
  EXPECT_EQ(copy.Result(), nullptr);
  EXPECT_FALSE(loader().ReleaseInstance(*made.Get()));  // already released
  engine->Frame();
  EXPECT_FALSE(made);
  EXPECT_EQ(loader().CopyCount(), 0u);

  EXPECT_FALSE(loader().ReleaseInstance(parent));  // not a copy: left alone
  EXPECT_FALSE(parent.IsDestroying());

  EXPECT_TRUE(loader().Release(load));
  EXPECT_FALSE(load.IsValid());
  EXPECT_EQ(load.Result(), nullptr);
  // A handle already released and a default one are both refused with false; the error count of
  // zero at the end shows that neither refusal is logged as an error.
  EXPECT_FALSE(loader().Release(load));
  EXPECT_FALSE(loader().Release(LoadHandle()));
  EXPECT_EQ(Log::ErrorCount(), 0u);
}

TEST_F(LoaderFixture, CompletionsNeverRunInsideTheCallThatCausesThem) {
  LoadHandle load = loader().LoadTemplate(kCrate);
  engine->Frame();
  ASSERT_TRUE(load.IsDone());

  // A callback given to a finished load runs at the next frame boundary, once.
  int late = 0;
  load.OnCompleted([&](const LoadHandle&) { ++late; });
  EXPECT_EQ(late, 0);
  engine->Frame();
  EXPECT_EQ(late, 1);
  engine->Frame();
  EXPECT_EQ(late, 1);

  // A copy asked for from a completion callback arrives a frame after that callback.
  const std::uint64_t start = Time::frameCount;
  std::uint64_t secondArrived = 0;
  // With start = n, first arrives in frame n + 1 and its callback asks for second, which arrives
  // in n + 2. Hence secondArrived is still 0 after one Frame().
  CopyHandle first = loader().Instantiate(kCrate, Vec3(0), kIdentity);
  first.OnCompleted([&](const CopyHandle&) {
    CopyHandle second = loader().Instantiate(kCrate, Vec3(0, 0, 5), kIdentity);
    second.OnCompleted([&](const CopyHandle& h) {
      // On failure ASSERT_NE leaves just this lambda; secondArrived then stays 0 and the check in
      // the test body fails too.
      ASSERT_NE(h.Result(), nullptr);
      secondArrived = Time::frameCount;
    });
  });
  engine->Frame();
  EXPECT_TRUE(first.IsDone());
  EXPECT_EQ(secondArrived, 0u);
  engine->Frame();
  EXPECT_EQ(secondArrived, start + 2);

  // A device that streams slowly: arrival waits the frames it is told to.
  loader().SetMinimumFrames(3);
  // With a minimum of 3, the first two frames leave the copy pending and the third delivers it.
  CopyHandle slow = loader().Instantiate(kCrate, Vec3(0), kIdentity);
  engine->RunFrames(2);
  EXPECT_FALSE(slow.IsDone());
  engine->Frame();
  EXPECT_TRUE(slow.Succeeded());
}

TEST_F(LoaderFixture, FailedLoadsAndCopiesReportOnceAndStillComplete) {
  struct Case {
    const char* what;
    AssetReference ref;
    bool goneParent;
    std::size_t errors;  // a shared read fails once; each request that cannot start fails on its own
    std::string error;
  };
  // Both requests for test/broken depend on one read, so 1 error is logged; for no/such each
  // request fails by itself, so there are 2. Either way both handles must complete.
  const std::vector<Case> cases = {
      {"key outside the catalogue", AssetReference("no/such"), false, 2,
       "Error: Asset key \"no/such\" is not in the template catalogue"},
      {"empty key", AssetReference(), false, 2, "Error: Asset reference with an empty key cannot be loaded"},
      {"broken template", AssetReference("test/broken"), false, 1,
       "Error: templates/broken.json: $.objects[0].components[0].fields.i: expected an integer, found \"NaN\""},
      {"missing file", AssetReference("test/missing_file"), false, 1, "Error: templates/not_there.json: cannot be read"},
      {"parent gone before arrival", kCrate, true, 2,
       "Error: Copy of \"test/crate\" not made: the object it was to go under is gone"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Captured text and counts are cleared for each case, because errors is the exact number for
    // this case's two requests.
    Log::ClearCapture();
    Log::ResetCounts();
    Object& parent = scene().CreateObject("Short-lived");
    // Two requests for each case.
    std::vector<CopyHandle> copies = {loader().Instantiate(c.ref, Vec3(0), kIdentity, &parent),
                                      loader().Instantiate(c.ref, Vec3(0), kIdentity, &parent)};
    int completed = 0;
    for (auto& copy : copies)
      copy.OnCompleted([&](const CopyHandle& h) {
        ++completed;
        EXPECT_EQ(h.Status(), AsyncStatus::Failed);
        EXPECT_EQ(h.Result(), nullptr);
      });
    // The parent goes after the requests were accepted and before the frame that would deliver
    // them. In the other cases it is removed after the checks, so it does not pile up in the
    // scene.
    if (c.goneParent) scene().Destroy(parent);
    engine->Frame();
    EXPECT_EQ(completed, 2);
    EXPECT_EQ(Log::ErrorCount(), c.errors);
    EXPECT_TRUE(Log::Contains(c.error)) << (Log::Captured().empty() ? "" : Log::Captured().back());
    if (!c.goneParent) scene().Destroy(parent);
  }
}

namespace {
// Asks for a copy while its scene is being discarded.
struct LateRequester : Component {
  // Static because the component dies with the old scene, while the test reads the handle
  // afterwards.
  static inline CopyHandle asked;
  // Runs while LoadSceneNow discards the old scene, so the request belongs to a scene that is
  // already ending. Its handle must become invalid instead of putting a Crate into the new scene.
  void OnDestroy() override { asked = AssetLoader::Get().Instantiate(AssetReference("test/crate"), Vec3(0), kIdentity); }
};
}  // namespace

TEST_F(LoaderFixture, OperationsEndWithTheirScene) {
  LoadHandle done = loader().LoadTemplate(kCrate);
  engine->Frame();
  ASSERT_TRUE(done.Succeeded());
  LoadHandle pendingLoad = loader().LoadTemplate(kCrate);
  CopyHandle pendingCopy = loader().Instantiate(kCrate, Vec3(0), kIdentity);
  CopyHandle cancelled = loader().Instantiate(kCrate, Vec3(0), kIdentity);
  int callbacks = 0;
  pendingLoad.OnCompleted([&](const LoadHandle&) { ++callbacks; });
  pendingCopy.OnCompleted([&](const CopyHandle&) { ++callbacks; });
  cancelled.OnCompleted([&](const CopyHandle&) { ++callbacks; });
  EXPECT_TRUE(loader().ReleaseInstance(cancelled));  // a pending copy is never made
  EXPECT_FALSE(cancelled.IsValid());
  scene().CreateObject("Requester").AddComponent<LateRequester>();

  ASSERT_TRUE(engine->LoadSceneNow("Stage"));
  // Three frames are more than the one a normal arrival takes, so a leftover request or callback
  // would show up here.
  engine->RunFrames(3);
  EXPECT_EQ(callbacks, 0);
  EXPECT_FALSE(done.IsValid());
  EXPECT_FALSE(pendingLoad.IsValid());
  EXPECT_FALSE(pendingCopy.IsValid());
  EXPECT_FALSE(LateRequester::asked.IsValid());
  EXPECT_EQ(scene().Find("Crate"), nullptr);  // nothing of the old scene's requests arrives here
  EXPECT_EQ(loader().PendingCount(), 0u);
  LateRequester::asked = {};
}

TEST_F(LoaderFixture, WithoutWaitingAReadArrivesWhenReadyAndNeverEarlierThanTheNextFrame) {
  // Arrival now depends on how fast the read runs, so the test checks a lower bound on the frame
  // instead of an exact one.
  loader().SetWaitForReads(false);
  const auto mainThread = std::this_thread::get_id();
  const std::uint64_t requested = Time::frameCount;
  std::uint64_t arrivedAt = 0;
  CopyHandle copy = loader().Instantiate(kCrate, Vec3(0), kIdentity);
  copy.OnCompleted([&](const CopyHandle& h) {
    EXPECT_EQ(std::this_thread::get_id(), mainThread);
    EXPECT_NE(h.Result(), nullptr);
    arrivedAt = Time::frameCount;
  });
  // The limit turns a read that does not arrive into a failed assertion instead of an endless
  // loop; yield gives other threads a turn between frames.
  for (int i = 0; i < 200000 && !copy.IsDone(); ++i) {
    engine->Frame();
    std::this_thread::yield();
  }
  ASSERT_TRUE(copy.IsDone());
  EXPECT_GE(arrivedAt, requested + 1);
}
