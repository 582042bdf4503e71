// Component lookup on an object, in its children (depth first) and in its parents.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <utility>

#include "tests/engine/scene_test_support.h"

using namespace engine;

namespace {

class LookupTest : public test_support::SceneTest {};

struct Marker : Component {
  std::string id;
  explicit Marker(std::string name) : id(std::move(name)) {}
};
struct Other : Component {};

std::vector<std::string> Ids(const std::vector<Marker*>& found) {
  std::vector<std::string> out;
  for (const Marker* m : found) out.push_back(m->id);
  return out;
}

}  // namespace

TEST_F(LookupTest, ChildrenAreSearchedDepthFirstActiveOnlyUnlessAsked) {
  // Root
  //   A          (no Marker)
  //     A1       "a1" (inactive)
  //       A1x    "a1x"
  //     A2       "a2"
  //   B          "b"
  Object& root = Make("Root");
  Object& a = Make("A", &root);
  Object& a1 = Make("A1", &a);
  a1.AddComponent<Marker>("a1");
  Make("A1x", &a1).AddComponent<Marker>("a1x");
  Make("A2", &a).AddComponent<Marker>("a2");
  Make("B", &root).AddComponent<Marker>("b");
  a1.SetActive(false);

  // Depth first: A's subtree comes before its sibling B, whatever the depth.
  EXPECT_EQ(root.GetComponentInChildren<Marker>()->id, "a2");
  EXPECT_EQ(root.GetComponentInChildren<Marker>(true)->id, "a1");
  EXPECT_EQ(Ids(root.GetComponentsInChildren<Marker>()), (std::vector<std::string>{"a2", "b"}));
  EXPECT_EQ(Ids(root.GetComponentsInChildren<Marker>(true)), (std::vector<std::string>{"a1", "a1x", "a2", "b"}));
  EXPECT_EQ(root.GetComponentInChildren<Other>(true), nullptr);

  // The object itself comes first.
  root.AddComponent<Marker>("root");
  EXPECT_EQ(root.GetComponentInChildren<Marker>()->id, "root");
  // An inactive object finds nothing unless asked for inactive ones.
  EXPECT_EQ(a1.GetComponentInChildren<Marker>(), nullptr);
  EXPECT_EQ(a1.GetComponentInChildren<Marker>(true)->id, "a1");
}

TEST_F(LookupTest, ParentsAreSearchedFromTheObjectUpwards) {
  Object& top = Make("Top");
  top.AddComponent<Marker>("top");
  Object& middle = Make("Middle", &top);
  Object& bottom = Make("Bottom", &middle);
  EXPECT_EQ(bottom.GetComponentInParent<Marker>()->id, "top");
  middle.AddComponent<Marker>("middle");
  EXPECT_EQ(bottom.GetComponentInParent<Marker>()->id, "middle");
  bottom.AddComponent<Marker>("bottom");
  EXPECT_EQ(bottom.GetComponentInParent<Marker>()->id, "bottom");
  EXPECT_EQ(top.GetComponentInParent<Other>(), nullptr);
}

TEST_F(LookupTest, ComponentsOnTheObjectInAddOrder) {
  Object& o = Make("O");
  auto& first = o.AddComponent<Marker>("first");
  o.AddComponent<Other>();
  o.AddComponent<Marker>("second");
  EXPECT_EQ(o.GetComponent<Marker>(), &first);
  EXPECT_EQ(first.GetComponent<Other>(), o.GetComponent<Other>());
  std::vector<Marker*> all;
  o.GetComponents(all);
  EXPECT_EQ(Ids(all), (std::vector<std::string>{"first", "second"}));
  // A component on its way out is no longer found.
  Destroy(first);
  EXPECT_EQ(o.GetComponent<Marker>()->id, "second");
}

namespace {
struct SpecialMarker : Marker {
  using Marker::Marker;
};

// What a walk from the roots finds: the order the registry must keep.
std::vector<std::string> Walked(Scene& scene, bool includeInactive) {
  std::vector<std::string> out;
  for (Object* root : scene.Roots())
    for (const Marker* m : root->GetComponentsInChildren<Marker>(includeInactive)) out.push_back(m->id);
  return out;
}

// The same walk kept to the components that take part, and what the registry gives for them.
std::vector<std::string> WalkedTakingPart(Scene& scene) {
  std::vector<std::string> out;
  for (Object* root : scene.Roots())
    for (const Marker* m : root->GetComponentsInChildren<Marker>(false))
      if (m->IsActiveAndEnabled()) out.push_back(m->id);
  return out;
}
std::vector<std::string> TakingPart(Scene& scene) {
  std::vector<std::string> out;
  scene.ForEachTakingPart<Marker>([&](Marker& m) { out.push_back(m.id); });
  return out;
}

// Adds a Marker to its own object in its first frame.
struct AddsInFrame : Component {
  bool done = false;
  void OnFrame() override {
    if (!std::exchange(done, true)) GetObject().AddComponent<Marker>("added-in-frame");
  }
};
}  // namespace

// The scene finds components by type from a registry; it answers as a walk of the tree would,
// whatever was added, moved, switched off or destroyed since the last question.
TEST_F(LookupTest, SceneWideFindsByTypeMatchAWalkOfTheTree) {
  Object& a = Make("A");
  Object& b = Make("B");
  Object& c = Make("C", &a);
  a.AddComponent<Marker>("a");
  b.AddComponent<SpecialMarker>("b-special");  // a derived type answers for its base
  c.AddComponent<Marker>("c");
  b.AddComponent<Other>();
  const auto check = [&](const char* after) {
    for (bool inactive : {false, true})
      EXPECT_EQ(Ids(scene().FindComponents<Marker>(inactive)), Walked(scene(), inactive)) << after << ", inactive " << inactive;
    const auto all = Walked(scene(), false);
    Marker* first = scene().FindComponent<Marker>();
    EXPECT_EQ(first ? first->id : "", all.empty() ? "" : all.front()) << after;
  };
  check("made");
  c.SetParent(&b);  // now after b's own
  check("moved");
  Object& d = Make("D", &c);
  d.AddComponent<Marker>("d");
  a.SetParent(&d);
  check("nested deeper");
  c.SetActive(false);
  check("switched off");
  c.SetActive(true);
  scene().Destroy(*b.GetComponent<SpecialMarker>());
  check("destroyed, before the frame's end");
  engine.Frame(0.02f);
  check("destroyed and gone");
  EXPECT_EQ(scene().FindComponents<SpecialMarker>().size(), 0u);
  EXPECT_EQ(scene().FindComponents<Other>().size(), 1u);
}

// The registry keeps its lists in order by placing only what changed since it was last asked:
// objects made under early parents, components added to old objects, subtrees moved up, down and
// to the roots, objects destroyed, in long mixed runs asked between each few changes.
TEST_F(LookupTest, SceneWideFindsKeepTheWalkOrderThroughLongRunsOfMixedChanges) {
  std::mt19937 random(7);
  const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  std::vector<Ref<Object>> objects;
  int made = 0;
  const auto live = [&] {
    std::vector<Object*> out;
    for (const auto& r : objects)
      if (Object* o = r.Get(); o && !o->IsDestroying()) out.push_back(o);
    return out;
  };
  for (int i = 0; i < 12; ++i) {
    Object& o = Make("O" + std::to_string(made), i > 3 ? objects[pick(objects.size())].Get() : nullptr);
    o.AddComponent<Marker>("m" + std::to_string(made++));
    objects.emplace_back(&o);
  }
  for (int round = 0; round < 300; ++round) {
    for (int change = 0, changes = 1 + static_cast<int>(pick(4)); change < changes; ++change) {
      const std::vector<Object*> now = live();
      Object* some = now.empty() ? nullptr : now[pick(now.size())];
      switch (pick(8)) {
        case 0:
        case 1: {  // a new object, often under an old one, so it belongs mid-list
          Object& o = Make("O" + std::to_string(made), pick(4) ? some : nullptr);
          o.AddComponent<Marker>("m" + std::to_string(made++));
          objects.emplace_back(&o);
          break;
        }
        case 2:  // a second component on an old object
          if (some) some->AddComponent<Marker>("m" + std::to_string(made++));
          break;
        case 3:  // a subtree moves under another object or to the roots
          if (some) some->SetParent(pick(3) ? now[pick(now.size())] : nullptr);
          break;
        case 4:
          if (some && now.size() > 6) scene().Destroy(*some);
          break;
        case 5:
          if (some) some->SetActive(!some->ActiveSelf());
          break;
        case 6:
          if (some)
            if (Marker* m = some->GetComponent<Marker>()) m->SetEnabled(!m->Enabled());
          break;
        case 7:
          if (some)
            if (Marker* m = some->GetComponent<Marker>(); m && pick(2)) scene().Destroy(*m);
          break;
      }
    }
    if (round % 5 == 4) engine.Frame(0.02f);  // what was destroyed is freed
    for (bool inactive : {false, true})
      ASSERT_EQ(Ids(scene().FindComponents<Marker>(inactive)), Walked(scene(), inactive)) << "round " << round << ", inactive " << inactive;
    ASSERT_EQ(TakingPart(scene()), WalkedTakingPart(scene())) << "round " << round;
  }
}

// The registry's record of which members take part follows every way a component starts or stops
// taking part, and its place in the walk, both at once and after the frame has freed what went.
TEST_F(LookupTest, TheComponentsTakingPartFollowEveryChange) {
  struct Fixture {
    Object *root, *a, *b, *b1, *pop, *p1;
    Marker *ma, *mb, *mb1;
  };
  struct Case {
    const char* name;
    std::function<void(Scene&, Fixture&)> change;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"component switched off", [](Scene&, Fixture& f) { f.ma->SetEnabled(false); }, {"b", "b1"}},
      {"switched off and on", [](Scene&, Fixture& f) { f.ma->SetEnabled(false); f.ma->SetEnabled(true); }, {"a", "b", "b1"}},
      {"object deactivated", [](Scene&, Fixture& f) { f.b->SetActive(false); }, {"a"}},
      {"deactivated and activated", [](Scene&, Fixture& f) { f.b->SetActive(false); f.b->SetActive(true); }, {"a", "b", "b1"}},
      {"object destroyed", [](Scene& s, Fixture& f) { s.Destroy(*f.b); }, {"a"}},
      {"object destroyed later", [](Scene& s, Fixture& f) { s.Destroy(*f.b, 0.03f); }, {"a", "b", "b1"}},
      {"component destroyed", [](Scene& s, Fixture& f) { s.Destroy(*f.mb); }, {"a", "b1"}},
      {"re-parented down", [](Scene&, Fixture& f) { f.a->SetParent(f.b1); }, {"b", "b1", "a"}},
      {"re-parented under an inactive object", [](Scene&, Fixture& f) { f.b1->SetParent(f.pop); }, {"a", "b"}},
      {"added mid-list", [](Scene&, Fixture& f) { f.a->AddComponent<Marker>("a-second"); }, {"a", "a-second", "b", "b1"}},
      {"added during a frame", [](Scene&, Fixture& f) { f.a->AddComponent<AddsInFrame>(); }, {"a", "added-in-frame", "b", "b1"}},
      {"inactive group activated", [](Scene&, Fixture& f) { f.pop->SetActive(true); }, {"a", "b", "b1", "p1"}},
      {"added under an inactive group, then activated",
       [](Scene& s, Fixture& f) {
         s.CreateObject("P2", f.pop).AddComponent<Marker>("p2");
         f.pop->SetActive(true);
       },
       {"a", "b", "b1", "p1", "p2"}},
      {"destroyed while switched off, then a new one in its place",
       [](Scene& s, Fixture& f) {
         f.ma->SetEnabled(false);
         s.Destroy(*f.ma);
         f.a->AddComponent<Marker>("a-new");
       },
       {"a-new", "b", "b1"}},
  };
  for (const Case& c : cases) {
    engine.LoadSceneNow("Test");
    Scene& s = scene();
    Fixture f{};
    f.root = &s.CreateObject("Root");
    f.a = &s.CreateObject("A", f.root);
    f.b = &s.CreateObject("B", f.root);
    f.b1 = &s.CreateObject("B1", f.b);
    f.pop = &s.CreateObject("Population", f.root);
    f.pop->SetActive(false);
    f.p1 = &s.CreateObject("P1", f.pop);
    f.ma = &f.a->AddComponent<Marker>("a");
    f.mb = &f.b->AddComponent<Marker>("b");
    f.mb1 = &f.b1->AddComponent<Marker>("b1");
    f.p1->AddComponent<Marker>("p1");
    ASSERT_EQ(TakingPart(s), (std::vector<std::string>{"a", "b", "b1"})) << c.name;  // asked once: the list is in order
    c.change(s, f);
    EXPECT_EQ(TakingPart(s), WalkedTakingPart(s)) << c.name << ", at once";
    engine.Frame(0.02f);
    EXPECT_EQ(TakingPart(s), c.expected) << c.name << ", after a frame";
    const std::vector<std::string> expectedLater =
        std::string(c.name) == "object destroyed later" ? std::vector<std::string>{"a"} : c.expected;
    engine.Frame(0.02f);
    EXPECT_EQ(TakingPart(s), expectedLater) << c.name << ", after two frames";
    EXPECT_EQ(TakingPart(s), WalkedTakingPart(s)) << c.name << ", after two frames";
  }
}

TEST_F(LookupTest, FindingByTagFollowsTagChangesActivationAndDestruction) {
  Object& first = Make("First");
  Object& second = Make("Second");
  Object& third = Make("Third");
  second.SetTag("Car");
  first.SetTag("Car");  // tagged later, but made first: creation order counts
  third.SetTag(Tag("Car"));
  EXPECT_EQ(scene().FindWithTag("Car"), &first);
  EXPECT_EQ(scene().FindAllWithTag(Tag("Car")), (std::vector<Object*>{&first, &second, &third}));
  EXPECT_TRUE(first.CompareTag(Tag("Car")));
  EXPECT_TRUE(first.CompareTag("Car"));
  EXPECT_EQ(first.Tag(), "Car");
  first.SetActive(false);
  EXPECT_EQ(scene().FindWithTag("Car"), &second) << "inactive objects are not found";
  second.SetTag("Fly");
  EXPECT_EQ(scene().FindWithTag("Car"), &third);
  EXPECT_EQ(scene().FindWithTag("Fly"), &second);
  scene().Destroy(third);
  EXPECT_EQ(scene().FindWithTag("Car"), nullptr) << "a dying object is not found";
  engine.Frame(0.02f);
  EXPECT_EQ(scene().FindAllWithTag("Car").size(), 0u);
  EXPECT_EQ(scene().FindWithTag("NeverUsedAsATag"), nullptr);
  Object& plain = Make("Plain");
  EXPECT_EQ(scene().FindWithTag("Untagged"), &plain) << "untagged objects are found too, by a search";
}

TEST_F(LookupTest, ALargeDestructionLeavesEachTagListInCreationOrder) {
  std::vector<Object*> cars, flies, keptCars, keptFlies;
  for (int i = 0; i < 300; ++i) {
    Object& car = Make("Car");
    car.SetTag("Car");
    cars.push_back(&car);
    Object& fly = Make("Fly");
    fly.SetTag("Fly");
    flies.push_back(&fly);
  }
  for (int i = 0; i < 300; ++i) {
    if (i % 3 == 1) scene().Destroy(*cars[static_cast<std::size_t>(i)]);
    else keptCars.push_back(cars[static_cast<std::size_t>(i)]);
    if (i % 2 == 0) scene().Destroy(*flies[static_cast<std::size_t>(i)]);
    else keptFlies.push_back(flies[static_cast<std::size_t>(i)]);
  }
  engine.Frame(0.02f);
  EXPECT_EQ(scene().FindAllWithTag("Car"), keptCars);
  EXPECT_EQ(scene().FindAllWithTag("Fly"), keptFlies);
  Object& late = Make("Late");
  late.SetTag("Car");
  keptCars.push_back(&late);
  EXPECT_EQ(scene().FindAllWithTag("Car"), keptCars) << "the list takes new members after the freed ones went";
}
