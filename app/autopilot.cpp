#include "app/autopilot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/runtime/log.h"
#include "engine/runtime/time.h"
#include "engine/scene/scene.h"
#include "game/bull/player_move.h"
#include "game/crowd/human_ai.h"
#include "game/core/tags.h"
#include "game/flow/demo_mode.h"
#include "game/flow/effects_manager.h"
#include "game/flow/lobby_service.h"
#include "game/smash/doors.h"
#include "game/smash/rage_check.h"

namespace app {

using engine::Input;
using engine::Log;

namespace {

// What each kind of thing ahead scores when the bull runs into it (a person knocked over scores
// 10); horns are weighed by HornWorth.
struct Worth {
  const char* tag;
  float value;
};
constexpr Worth kWorth[] = {{game::tags::Car, 25},   {game::tags::dObject, 15}, {game::tags::Fridge, 10},
                            {game::tags::Pipe, 10},  {game::tags::Gas, 10},     {game::tags::Human, 10},
                            {game::tags::Fly, 5}};

constexpr float kHornWorth = 14.0f;      // a horn with the counter at 0
constexpr float kHornWorthNearRage = 26.0f;  // the one that starts rage
constexpr float kHornWorthInRage = 1.0f;
constexpr float kDoorWorthInRage = 12.0f;  // a door breaks in rage, and what stands behind it is open
constexpr float kLaneHalfWidth = 1.3f;     // things this close to a lane's x are hit on the way
constexpr float kSwerveRoom = 8.0f;        // a thing in a door's stretch this far before it can be taken
constexpr float kHalfWorthAhead = 15.0f;   // a thing this far ahead is worth half of one at the bull
constexpr float kReachAhead = 50.0f;  // units along the rig's heading
constexpr float kReachSide = 9.0f;
constexpr float kSideLimit = 4.6f;    // a little inside the bull's ±5
constexpr float kMaxPixelsPerFrame = 24.0f;
constexpr double kLobbyWait = 1.0;    // seconds a panel shows before the autopilot taps it
constexpr double kFailedWait = 1.5;
constexpr double kCompleteWait = 3.0; // the end bar fills 1 s after the panel shows
constexpr int kMemoryEvery = 100;     // levels between two resident memory lines of a long run

bool Shown(const engine::Ref<engine::Object>& panel) { return panel && panel->ActiveInHierarchy(); }

constexpr float kDoorMargin = 1.3f;   // the bull's half width and a little room
constexpr int kDoorRefreshFrames = 60;  // the doors are looked for again once a second

long ResidentKilobytes() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return -1;
  char line[256];
  long kb = -1;
  while (std::fgets(line, sizeof line, status))
    if (std::sscanf(line, "VmRSS: %ld kB", &kb) == 1) break;
  std::fclose(status);
  return kb;
}

void LogMemory(const char* when) {
  Log::Info(std::string("Autopilot: resident memory ") + when + " " + std::to_string(ResidentKilobytes()) + " kB");
}

std::string Score() {
  const game::EffectsManager* effects = game::EffectsManager::Instance().Get();
  if (!effects) return "no score";
  return std::to_string(effects->currentProgress) + "$ of " + std::to_string(effects->maxProgress) + "$";
}

}  // namespace

float Autopilot::HornWorth(int hornCount, bool rage) {
  if (rage) return kHornWorthInRage;
  const float toward = static_cast<float>(std::clamp(hornCount, 0, game::RageMode::kRageThreshold)) /
                       static_cast<float>(game::RageMode::kRageThreshold);
  return kHornWorth + (kHornWorthNearRage - kHornWorth) * toward;
}

std::vector<Autopilot::Sighting> Autopilot::Sightings(const engine::Scene& scene, const engine::Object& rig,
                                                      int hornCount, bool rage) {
  std::vector<Sighting> out;
  auto look = [&](const char* tag, float worth) {
    const bool people = std::string_view(tag) == game::tags::Human;
    for (const engine::Object* thing : scene.FindAllWithTag(tag)) {
      if (people) {  // a cheering spectator or a fallen person scores nothing
        const auto* person = thing->GetComponent<game::HumanAI>();
        if (!person || person->isCollided) continue;
      }
      const engine::Vec3 local = rig.InverseTransformPoint(thing->Position());
      if (local.z < 3.0f || local.z > kReachAhead || std::abs(local.x) > kReachSide) continue;
      out.push_back({local.x, local.z, worth});
    }
  };
  for (const Worth& w : kWorth) look(w.tag, w.value);
  look(game::tags::Horn, HornWorth(hornCount, rage));
  return out;
}

std::optional<float> Autopilot::ChooseGoal(const std::vector<Sighting>& sightings, const std::vector<Keepout>& keepouts,
                                           float limit) {
  auto blocked = [&](float x, float ahead) {
    for (const Keepout& k : keepouts)
      if (x > k.fromX && x < k.toX && k.ahead - ahead < kSwerveRoom) return true;
    return false;
  };
  std::optional<float> best;
  float bestScore = 0.0f;
  for (const Sighting& lane : sightings) {
    const float x = std::clamp(lane.x, -limit, limit);
    if (blocked(x, lane.ahead)) continue;
    float score = 0.0f;
    for (const Sighting& s : sightings)
      if (std::abs(std::clamp(s.x, -limit, limit) - x) <= kLaneHalfWidth && !blocked(x, s.ahead))
        score += s.worth / (1.0f + s.ahead / kHalfWorthAhead);
    if (score > bestScore) {
      bestScore = score;
      best = x;
    }
  }
  // Whatever the goal, the bull keeps off the doors it is about to reach.
  std::vector<Keepout> close;
  for (const Keepout& k : keepouts)
    if (k.ahead < kSwerveRoom + kLaneHalfWidth) close.push_back(k);
  if (close.empty()) return best;
  return AvoidKeepouts(best.value_or(0.0f), close, limit);
}

std::optional<float> Autopilot::SteeringGoal(const engine::Scene& scene, const engine::Object& rig) {
  const game::RageMode* rage = game::RageMode::Instance().Get();
  return ChooseGoal(Sightings(scene, rig, rage ? rage->hornCount : 0, game::InRageMode()), {}, kSideLimit);
}

std::vector<Autopilot::Keepout> Autopilot::DoorsAhead(const std::vector<engine::Ref<engine::Object>>& doors,
                                                      const engine::Object& rig) {
  std::vector<Keepout> out;
  for (const auto& ref : doors) {
    const engine::Object* door = ref.Get();
    if (!door || !door->ActiveInHierarchy()) continue;
    const auto* box = door->GetComponent<engine::BoxCollider>();
    if (!box || !box->IsActiveAndEnabled()) continue;
    const auto b = box->WorldBounds();
    Keepout k{1e9f, -1e9f, 1e9f};
    const engine::Vec3 lo = b.Min(), hi = b.Max();
    for (float x : {lo.x, hi.x})
      for (float z : {lo.z, hi.z}) {
        const engine::Vec3 local = rig.InverseTransformPoint({x, lo.y, z});
        k.fromX = std::min(k.fromX, local.x);
        k.toX = std::max(k.toX, local.x);
        k.ahead = std::min(k.ahead, local.z);
      }
    if (k.ahead < -2.0f || k.ahead > kReachAhead) continue;
    k.fromX -= kDoorMargin;
    k.toX += kDoorMargin;
    out.push_back(k);
  }
  return out;
}

float Autopilot::AvoidKeepouts(float goal, const std::vector<Keepout>& keepouts, float limit) {
  // Doors that overlap make one stretch; the goal leaves the stretch it is in by its nearer side
  // that the bull can reach, else by the other, else stays (nothing to gain by moving).
  std::vector<Keepout> sorted = keepouts;
  std::sort(sorted.begin(), sorted.end(), [](const Keepout& a, const Keepout& b) { return a.fromX < b.fromX; });
  std::vector<Keepout> merged;
  for (const Keepout& k : sorted) {
    if (!merged.empty() && k.fromX <= merged.back().toX)
      merged.back().toX = std::max(merged.back().toX, k.toX);
    else
      merged.push_back(k);
  }
  for (const Keepout& k : merged) {
    if (goal <= k.fromX || goal >= k.toX) continue;
    const bool leftFits = k.fromX >= -limit, rightFits = k.toX <= limit;
    const bool leftNearer = goal - k.fromX <= k.toX - goal;
    if (leftFits && (leftNearer || !rightFits)) return k.fromX;
    if (rightFits) return k.toX;
    return goal;
  }
  return goal;
}

Autopilot::Screen Autopilot::Read(engine::Scene&) const {
  const game::LobbyService* lobby = game::LobbyService::Instance().Get();
  if (!lobby) return Screen::None;
  if (Shown(lobby->_levelCompleteHUD)) return Screen::Complete;
  if (Shown(lobby->_levelFailed)) return Screen::Failed;
  if (Shown(lobby->_settingsHUD)) return Screen::Settings;
  const game::PlayerMove* move = game::PlayerMove::instance.Get();
  if (move && move->isGameStart) return move->Enabled() ? Screen::Running : Screen::Finale;
  if (Shown(lobby->_mainHUD)) return Screen::Lobby;
  return Screen::None;
}

void Autopilot::SceneDiscarding(engine::Scene&) {
  screen_ = Screen::None;
  doors_.clear();
  wasRage_ = false;
  goalAge_ = 0;
}

void Autopilot::LevelEnded() const {
  // A slow growth shows as a rising series over a long run; the last level logs "at the end".
  const int ended = levelsCompleted_ + levelsFailed_;
  if (ended % kMemoryEvery == 0 && ended != levelLimit_)
    LogMemory(("after " + std::to_string(ended) + " levels").c_str());
}

bool Autopilot::QuitAtLimit() {
  if (levelLimit_ <= 0 || levelsCompleted_ + levelsFailed_ < levelLimit_) return false;
  acted_ = true;
  LogMemory("at the end");
  Log::Info("Autopilot: " + std::to_string(levelLimit_) + " levels played, quitting");
  engine::Engine::Get().RequestQuit();
  return true;
}

void Autopilot::FrameEnd(engine::Scene& scene) {
  const bool rage = game::InRageMode();
  if (rage && !wasRage_) {
    ++rageModes_;
    rageSince_ = engine::Time::time;
    Log::Info("Autopilot: rage mode");
  }
  wasRage_ = rage;
  const Screen now = Read(scene);
  if (now != screen_) {
    screen_ = now;
    screenSince_ = engine::Time::unscaledTime;
    acted_ = false;
    if (now == Screen::Running) FindDoors(scene);
    if (now == Screen::Complete) {
      ++levelsCompleted_;
      Log::Info("Autopilot: level complete with " + Score());
      LevelEnded();
    } else if (now == Screen::Failed) {
      ++levelsFailed_;
      Log::Info("Autopilot: level failed with " + Score());
      LevelEnded();
    } else if (now == Screen::Finale) {
      Log::Info("Autopilot: target met, the bull glides to the finish");
    }
  }
  const double shownFor = engine::Time::unscaledTime - screenSince_;
  const glm::vec2 screen = Input::ScreenSize();
  const game::LobbyService* lobby = game::LobbyService::Instance().Get();
  switch (now) {
    case Screen::Running: {
      // A tutorial stop: read it for a moment, then Next.
      const game::DemoMode* demo = game::DemoMode::Instance().Get();
      const engine::Object* next = demo && demo->_buttonNext ? &demo->_buttonNext->GetObject() : nullptr;
      if (next && next->ActiveInHierarchy()) {
        Lift();
        if (tutorialSince_ < 0.0) tutorialSince_ = engine::Time::unscaledTime;
        if (engine::Time::unscaledTime - tutorialSince_ >= kLobbyWait) {
          Input::PushTap(next->Name());
          tutorialSince_ = -1.0;
          Log::Info("Autopilot: tap tutorial Next");
        }
        return;
      }
      tutorialSince_ = -1.0;
      if (steer_) Steer(scene);
      return;
    }
    case Screen::Lobby:
      Lift();
      if (!acted_ && shownFor >= kLobbyWait) {
        // The open view in the middle, below the lobby's title and above its buttons.
        Input::PushTouchDown(0, {screen.x * 0.5f, screen.y * 0.45f});
        Input::PushTouchUp(0);
        acted_ = true;
        if (runsStarted_ == 0) LogMemory("at the start");
        ++runsStarted_;
        Log::Info("Autopilot: tap to play");
      }
      return;
    case Screen::Failed:
      Lift();
      // At the level limit it quits where it would tap, with the panel in full view.
      if (!acted_ && shownFor >= kFailedWait && lobby && lobby->_buttonRetryLevel && !QuitAtLimit())
        TapWidget(lobby->_buttonRetryLevel->GetObject(), "Retry");
      return;
    case Screen::Complete:
      Lift();
      if (!acted_ && shownFor >= kCompleteWait && lobby && lobby->_buttonNextLevel && !QuitAtLimit())
        TapWidget(lobby->_buttonNextLevel->GetObject(), "Next");
      return;
    case Screen::Settings:
    case Screen::Finale:
    case Screen::None:
      Lift();
      return;
  }
}

void Autopilot::FindDoors(engine::Scene& scene) {
  // Inactive ones too: a tile's group of props may be switched on after the run has started.
  doors_.clear();
  for (const auto* door : scene.FindComponents<game::HitDoor>(true)) doors_.emplace_back(&door->GetObject());
  for (const auto* door : scene.FindComponents<game::MetalDoorController>(true)) doors_.emplace_back(&door->GetObject());
  doorsAge_ = 0;
}

void Autopilot::TapWidget(const engine::Object& widget, const char* what) {
  Input::PushTap(widget.Name());
  acted_ = true;
  Log::Info(std::string("Autopilot: tap ") + what);
}

void Autopilot::Lift() {
  if (!fingerDown_) return;
  Input::PushTouchUp(0);
  fingerDown_ = false;
}

void Autopilot::Steer(engine::Scene& scene) {
  const game::PlayerMove* move = game::PlayerMove::instance.Get();
  const engine::Object* rig = move ? move->parent.Get() : nullptr;
  if (!rig) {
    Lift();
    return;
  }
  if (++doorsAge_ >= kDoorRefreshFrames) FindDoors(scene);
  if (goalAge_ <= 0) {
    const game::RageMode* rage = game::RageMode::Instance().Get();
    const bool inRage = game::InRageMode();
    std::vector<Sighting> sightings = Sightings(scene, *rig, rage ? rage->hornCount : 0, inRage);
    // In rage the doors the bull reaches before it ends give way and are worth going through;
    // the others stay closed.
    const float rageLeft = inRage ? game::RageMode::kRageSeconds - static_cast<float>(engine::Time::time - rageSince_) : 0.0f;
    const float rageReach = std::max(0.0f, rageLeft) * game::RageMode::kRageSpeed - kSwerveRoom;
    std::vector<Keepout> closed;
    for (const Keepout& door : DoorsAhead(doors_, *rig)) {
      if (door.ahead < rageReach)
        sightings.push_back({(door.fromX + door.toX) * 0.5f, std::max(door.ahead, 3.0f), kDoorWorthInRage});
      else
        closed.push_back(door);
    }
    goal_ = ChooseGoal(sightings, closed, kSideLimit).value_or(0.0f);
    goalAge_ = 5;  // a new choice a dozen times a second is plenty
  } else {
    --goalAge_;
  }
  const glm::vec2 screen = Input::ScreenSize();
  if (!fingerDown_) {
    finger_ = {screen.x * 0.5f, screen.y * 0.3f};
    Input::PushTouchDown(0, finger_);
    fingerDown_ = true;
    return;
  }
  // The bull moves by the finger's delta times swipeSpeed times the frame time.
  const float dt = engine::Time::deltaTime > 0.0f ? engine::Time::deltaTime : 1.0f / 60.0f;
  const float unitsPerPixel = move->swipeSpeed * dt;
  const float error = goal_ - move->GetObject().LocalPosition().x;
  float pixels = 0.0f;
  if (unitsPerPixel > 0.0f && std::abs(error) > 0.05f)
    pixels = std::clamp(error / unitsPerPixel, -kMaxPixelsPerFrame, kMaxPixelsPerFrame);
  const glm::vec2 next = finger_ + glm::vec2(pixels, 0.0f);
  if (next.x < 8.0f || next.x > screen.x - 8.0f) {
    Lift();  // the finger goes down again in the middle next frame
    return;
  }
  if (pixels != 0.0f) {
    finger_ = next;
    Input::PushTouchMove(0, finger_);
  }
}

}  // namespace app
