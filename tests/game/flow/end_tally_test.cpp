// The end panels' texts: the breakdown of what scored, in the order people, props, vehicles,
// doors, rage, shown line by line, and the failed panel's reason.
#include <gtest/gtest.h>

#include "game/flow/end_tally.h"
#include "game/flow/feedback.h"

using game::EndTally;
using game::feedback::Failure;
using game::feedback::Kind;

TEST(EndTallyTest, TheBreakdownListsWhatScoredLineByLine) {
  game::feedback::ResetTally();
  EXPECT_EQ(EndTally::Breakdown(game::feedback::Tally(), 9), "NOTHING SMASHED");
  game::feedback::Scored(Kind::Vehicles, 25, false);
  game::feedback::Scored(Kind::People, 10, false);
  game::feedback::Scored(Kind::People, 10, true);
  game::feedback::Scored(Kind::Vehicles, 25, true);
  ++game::feedback::Tally().doors;
  const game::feedback::RunTally& t = game::feedback::Tally();
  EXPECT_EQ(t.Total(), 70);
  EXPECT_EQ(EndTally::Breakdown(t, 9), "PEOPLE x2   +20$\nVEHICLES x2   +50$\nDOORS BROKEN x1\nIN RAGE   +35$");
  EXPECT_EQ(EndTally::Breakdown(t, 1), "PEOPLE x2   +20$");
  game::feedback::ResetTally();
  EXPECT_EQ(game::feedback::Tally().Total(), 0);
}

TEST(EndTallyTest, TheFailedPanelSaysWhy) {
  const struct {
    Failure failure;
    int score, target;
    const char* text;
  } cases[] = {
      {Failure::Door, 40, 150, "You hit a door"},
      {Failure::TargetMissed, 75, 150, "Target missed: 75$ of 150$"},
      {Failure::None, 0, 150, "Target missed: 0$ of 150$"},
  };
  for (const auto& c : cases) EXPECT_EQ(EndTally::Reason(c.failure, c.score, c.target), c.text);
}
