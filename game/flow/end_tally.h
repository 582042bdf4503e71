// What the end panels say beyond their title: the complete panel counts the run's score up and
// breaks it down by what scored it (people, props, vehicles, doors broken, the share scored in
// rage), from the run's own tally; the failed panel says why the run failed. It only writes its
// own labels, in real time, so the panels' own steps and texts go on as they are.
#pragma once
#include <string>

#include "engine/scene/component.h"
#include "engine/scene/handle.h"
#include "engine/ui/graphic.h"
#include "game/flow/feedback.h"

namespace game {

class EndTally : public engine::Component {
 public:
  engine::Ref<engine::Label> completeTotal;  // counts up to the run's score
  engine::Ref<engine::Label> completeLines;  // the breakdown, one line per kind that scored
  engine::Ref<engine::Label> failedReason;   // why the run failed
  float countSeconds = 1.2f;                 // real seconds the count-up takes
  float lineSeconds = 0.25f;                 // real seconds between breakdown lines

  void OnFrame() override;

  // The texts the panels show, for tests.
  static std::string Breakdown(const feedback::RunTally& tally, int lines);
  static std::string Reason(feedback::Failure failure, int score, int target);

 private:
  float shownFor_ = -1.0f;  // real seconds the complete panel has been up; below 0 while hidden
  bool reasonSet_ = false;
};

}  // namespace game
