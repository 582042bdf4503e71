// Multicast events: subscription order, and a subscriber list replaced as a whole so callbacks
// may unsubscribe while the event is raised.
#include "game/core/event.h"

#include <gtest/gtest.h>

#include "tests/engine/scene_test_support.h"

using namespace engine;

TEST(EventTest, SubscribersAreCalledInSubscriptionOrder) {
  game::Event<float> e;
  std::vector<std::string> calls;
  e.Subscribe([&](float v) { calls.push_back("a" + std::to_string(static_cast<int>(v * 10))); });
  e.Subscribe([&](float v) { calls.push_back("b" + std::to_string(static_cast<int>(v * 10))); });
  e.Subscribe([&](float v) { calls.push_back("c" + std::to_string(static_cast<int>(v * 10))); });
  e.Invoke(0.5f);
  EXPECT_EQ(calls, (std::vector<std::string>{"a5", "b5", "c5"}));
  EXPECT_EQ(e.Count(), 3u);
  game::Event<float> none;
  none.Invoke(1.0f);  // no subscribers: nothing happens
}

TEST(EventTest, ChangesDuringARaiseApplyFromTheNextRaise) {
  // The raise in progress finishes on the list it started with.
  game::Event<> e;
  std::vector<std::string> calls;
  game::Event<>::Token a = 0, c = 0;
  a = e.Subscribe([&] {
    calls.push_back("a");
    e.Unsubscribe(a);  // itself
    e.Unsubscribe(c);  // one still to come in this raise
    e.Subscribe([&] { calls.push_back("d"); });
  });
  e.Subscribe([&] { calls.push_back("b"); });
  c = e.Subscribe([&] { calls.push_back("c"); });
  e.Invoke();
  EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "c"}));
  calls.clear();
  e.Invoke();
  EXPECT_EQ(calls, (std::vector<std::string>{"b", "d"}));
}

namespace {
class EventOwnerTest : public test_support::SceneTest {};
struct Listener : Component {
  int heard = 0;
};
}  // namespace

TEST_F(EventOwnerTest, SubscriberBoundToAComponentIsSkippedOnceItIsDestroyed) {
  game::Event<float> e;
  auto& listener = Make("L").AddComponent<Listener>();
  Listener* raw = &listener;
  e.Subscribe(listener, [raw](float) { ++raw->heard; });
  e.Invoke(1.0f);
  EXPECT_EQ(listener.heard, 1);
  Destroy(listener);
  engine.Frame();
  e.Invoke(1.0f);  // would write into freed memory if it were called
  EXPECT_EQ(scene().FindComponent<Listener>(), nullptr);
}
