#include "game/flow/end_tally.h"

#include <algorithm>
#include <cmath>

#include "engine/runtime/time.h"
#include "engine/serialize/registry.h"
#include "game/flow/effects_manager.h"
#include "game/flow/lobby_service.h"

namespace game {

static const auto registeredEndTally = engine::Register<EndTally>("EndTally")
                            .Field("completeTotal", &EndTally::completeTotal)
                            .Field("completeLines", &EndTally::completeLines)
                            .Field("failedReason", &EndTally::failedReason)
                            .Field("countSeconds", &EndTally::countSeconds)
                            .Field("lineSeconds", &EndTally::lineSeconds);

namespace {

std::string Line(const char* what, int count, int points) {
  return std::string(what) + " x" + std::to_string(count) + "   +" + std::to_string(points) + "$";
}

}  // namespace

std::string EndTally::Breakdown(const feedback::RunTally& tally, int lines) {
  std::vector<std::string> all;
  static const char* const kNames[] = {"PEOPLE", "PROPS", "VEHICLES"};
  for (std::size_t k = 0; k < 3; ++k)
    if (tally.count[k] > 0) all.push_back(Line(kNames[k], tally.count[k], tally.points[k]));
  if (tally.doors > 0) all.push_back("DOORS BROKEN x" + std::to_string(tally.doors));
  if (tally.rage > 0) all.push_back("IN RAGE   +" + std::to_string(tally.rage) + "$");
  if (all.empty()) all.push_back("NOTHING SMASHED");
  std::string text;
  for (std::size_t i = 0; i < all.size() && static_cast<int>(i) < lines; ++i) text += (i ? "\n" : "") + all[i];
  return text;
}

std::string EndTally::Reason(feedback::Failure failure, int score, int target) {
  if (failure == feedback::Failure::Door) return "You hit a door";
  return "Target missed: " + std::to_string(score) + "$ of " + std::to_string(target) + "$";
}

void EndTally::OnFrame() {
  const LobbyService* lobby = LobbyService::Instance().Get();
  const EffectsManager* effects = EffectsManager::Instance().Get();
  if (!lobby || !effects) return;
  const feedback::RunTally& tally = feedback::Tally();

  if (!reasonSet_ && lobby->_levelFailed && lobby->_levelFailed->ActiveInHierarchy()) {
    reasonSet_ = true;
    if (failedReason) failedReason->SetText(Reason(tally.failure, effects->currentProgress, effects->maxProgress));
  }

  if (!(lobby->_levelCompleteHUD && lobby->_levelCompleteHUD->ActiveInHierarchy())) return;
  shownFor_ = std::max(0.0f, shownFor_) + engine::Time::unscaledDeltaTime;
  const float f = countSeconds > 0.0f ? std::clamp(shownFor_ / countSeconds, 0.0f, 1.0f) : 1.0f;
  // Eased out: fast at first, settling on the score.
  const float eased = 1.0f - (1.0f - f) * (1.0f - f);
  const int shown = static_cast<int>(std::lround(eased * static_cast<float>(effects->currentProgress)));
  if (completeTotal) {
    // Appended, not "+" + std::to_string(...): GCC 12 warns falsely on that (its bug 105329).
    std::string total(1, '+');
    total += std::to_string(shown);
    total += '$';
    completeTotal->SetText(total);
  }
  if (completeLines) {
    const int lines = lineSeconds > 0.0f ? 1 + static_cast<int>(shownFor_ / lineSeconds) : 99;
    completeLines->SetText(Breakdown(tally, lines));
  }
}

}  // namespace game
