#include "game/level/level_manager.h"

#include <optional>
#include <string>

#include "engine/assets/asset_loader.h"
#include "engine/scene/scene.h"
#include "engine/serialize/registry.h"
#include "game/core/random_draws.h"
#include "game/level/all_level_objects.h"
#include "game/level/difficulty_table.h"
#include "game/level/level_difficulty.h"
#include "game/level/ramp.h"
#include "game/level/tile_bounds.h"

namespace game {

static const auto registeredLevelManager = engine::Register<LevelManager>("LevelManager")
                            .Field("currentLevel", &LevelManager::currentLevel)
                            .Field("tileCount", &LevelManager::tileCount)
                            .Field("lengthTile", &LevelManager::lengthTile)
                            .Field("xLengthTile", &LevelManager::xLengthTile)
                            .Field("straightTiles", &LevelManager::straightTiles)
                            .Field("curveUpTileCount", &LevelManager::curveUpTileCount)
                            .Field("curveUpTiles", &LevelManager::curveUpTiles)
                            .Field("curveUpTileNumberList", &LevelManager::curveUpTileNumberList)
                            .Field("multiplyHeight", &LevelManager::multiplyHeight)
                            .Field("curveDownTileCount", &LevelManager::curveDownTileCount)
                            .Field("curveDownTiles", &LevelManager::curveDownTiles)
                            .Field("curveDownTileNumberList", &LevelManager::curveDownTileNumberList)
                            .Field("rightTurnTileCount", &LevelManager::rightTurnTileCount)
                            .Field("rightTurnTiles", &LevelManager::rightTurnTiles)
                            .Field("rightTrunTilesNumList", &LevelManager::rightTrunTilesNumList)
                            .Field("leftTurnTileCount", &LevelManager::leftTurnTileCount)
                            .Field("leftTurnTiles", &LevelManager::leftTurnTiles)
                            .Field("leftTrunTilesNumList", &LevelManager::leftTrunTilesNumList)
                            .Field("gapsCount", &LevelManager::gapsCount)
                            .Field("randomGapList", &LevelManager::randomGapList)
                            .Field("gapAmount", &LevelManager::gapAmount)
                            .Field("endtile", &LevelManager::endtile)
                            .Field("rampTile", &LevelManager::rampTile)
                            .Field("spawnedTiles", &LevelManager::spawnedTiles)
                            .Field("pPos", &LevelManager::pPos)
                            .Field("yPosition", &LevelManager::yPosition)
                            .Field("turnValue", &LevelManager::turnValue);

namespace {
const engine::Vec3 kUp{0.0f, 1.0f, 0.0f};
}  // namespace

void LevelManager::OnCreate() {
  instance = engine::Ref<LevelManager>(this);

  LevelDifficulty* difficulty = LevelDifficulty::ForUse(GetObject());
  if (!difficulty) throw engine::Fault("no LevelDifficulty in the scene: the track is not built");
  difficulty->SetCustomLevel(currentLevel);

  AddcurveUpTilesCount();
  AddcurveDownTilesCount();
  AddRightTurnTiles();
  AddLeftTurnTiles();
  AddRandomGaps();

  const IntDraw draw = EngineDraw();
  for (int i = 0; i < tileCount; ++i) {
    mainTile = NextTile(*this, i, draw, mainTile);
    SpawnTile(i, mainTile);
  }
}

std::vector<TemplateSlot> LevelManager::TilesToLay(const IntDraw& draw) const {
  TrackLayout plan = *this;
  TakeRow(DifficultyRowFor(currentLevel, draw), plan);
  plan.PlanKinds(draw);
  std::vector<TemplateSlot> tiles;
  TemplateSlot previous = mainTile;
  for (int i = 0; i < plan.tileCount; ++i) {
    previous = NextTile(plan, i, draw, previous);
    tiles.push_back(previous);
  }
  return tiles;
}

namespace {
// A level copy is built ahead with the tiles its track will lay, drawn from a copy of the
// generator as the copy's creation will find it.
const bool kTilesForecast = [] {
  engine::AssetLoader::AddCopyForecast(
      [](const engine::Object& root, engine::RandomCopy& random, std::vector<const engine::Template*>& out) {
        const IntDraw draw = [&random](int first, int second) { return random.Range(first, second); };
        for (const LevelManager* manager : root.GetComponentsInChildren<LevelManager>())
          for (const TemplateSlot& tile : manager->TilesToLay(draw)) out.push_back(Resolve(tile));
      });
  return true;
}();
}  // namespace

void LevelManager::OnStart() { SpawnRampVehicles(); }

// These five wrappers supply the engine's random source. The plans themselves take whatever draw
// they are given, so the same arithmetic can run on fixed numbers.
void LevelManager::AddcurveUpTilesCount() { PlanCurveUp(EngineDraw()); }
void LevelManager::AddcurveDownTilesCount() { PlanCurveDown(EngineDraw()); }
void LevelManager::AddRightTurnTiles() { PlanRightTurns(EngineDraw()); }
void LevelManager::AddLeftTurnTiles() { PlanLeftTurns(EngineDraw()); }
void LevelManager::AddRandomGaps() { PlanGaps(EngineDraw()); }

TemplateSlot LevelManager::NextTile(TrackLayout& layout, int index, const IntDraw& draw,
                                    const TemplateSlot& previous) const {
  const TemplateListSizes sizes{static_cast<int>(straightTiles.size()), static_cast<int>(curveUpTiles.size()),
                                static_cast<int>(curveDownTiles.size()), static_cast<int>(rightTurnTiles.size()),
                                static_cast<int>(leftTurnTiles.size())};
  const TileChoice choice = layout.ChooseTile(index, sizes, draw);
  auto entry = [&](const std::vector<TemplateSlot>& list, const char* field) {
    if (choice.slot < 0 || choice.slot >= static_cast<int>(list.size()))
      throw engine::Fault(std::string(field) + " is empty: no template for tile " + std::to_string(index));
    return list[static_cast<std::size_t>(choice.slot)];
  };
  switch (choice.source) {
    case TileSource::StraightTiles: return entry(straightTiles, "straightTiles");
    case TileSource::CurveUpTiles: return entry(curveUpTiles, "curveUpTiles");
    case TileSource::CurveDownTiles: return entry(curveDownTiles, "curveDownTiles");
    case TileSource::RightTurnTiles: return entry(rightTurnTiles, "rightTurnTiles");
    case TileSource::LeftTurnTiles: return entry(leftTurnTiles, "leftTurnTiles");
    case TileSource::PreviousTile: return previous;
    case TileSource::RampTile: return rampTile;
    case TileSource::EndTile: return endtile;
  }
  return {};
}

void LevelManager::SpawnTile(int mCount, TemplateSlot tile) {
  const engine::Template* source = Resolve(tile);
  if (!source) throw engine::Fault("tile " + std::to_string(mCount) + " has no template");
  engine::Scene& scene = GetScene();
  engine::Object& copy = scene.Instantiate(*source);
  copy.SetName(std::to_string(mCount));

  // Measured while the copy still has the pose it was made with, before the layout's turn and
  // position are applied.
  const std::optional<float> length = TileLengthAlongZ(copy);
  if (!length) {
    // The copy is already in the scene, so it has to go before the fault is thrown or it would
    // stay behind as a stray object.
    scene.Destroy(copy);
    throw engine::Fault("tile " + std::to_string(mCount) + " (" + source->Name() +
                        ") has no mesh collider on its root");
  }
  // LayTile is given a length and no index, so tiles have to be laid strictly in track order.
  const TilePlacement placement = LayTile(*length);
  // Keep leaves the copy with the rotation it got from its template; it does not reset the yaw.
  if (placement.turn != TileTurn::Keep) copy.SetRotation(engine::AngleAxis(TurnYaw(placement.turn), kUp));
  copy.SetPosition(placement.position);
  copy.SetParent(&GetObject(), true);
  // Entry i is tile i as long as the scene data leaves this field empty; the walks of
  // LevelDifficulty count on that match.
  spawnedTiles.emplace_back(&copy);
}

// Only the position of `mTransform` is used. A caller that wants the point's own heading has to
// pass it as `rotation`, as LevelDifficulty does for horns.
engine::Object& LevelManager::SpawnObject(TemplateSlot mObject, const engine::Object& mTransform,
                                          const engine::Quat& rotation) {
  const engine::Template* source = Resolve(mObject);
  if (!source) throw engine::Fault("SpawnObject was given no template");
  return GetScene().Instantiate(*source, mTransform.Position(), rotation, nullptr);
}

void LevelManager::SpawnRampVehicles() {
  AllLevelObjects* catalogue = AllLevelObjects::ForUse(GetObject());
  if (!catalogue) throw engine::Fault("no AllLevelObjects in the scene: no ramp vehicle");
  const std::vector<TemplateSlot>& vehicles = catalogue->rampVehicles.set1;
  // Drawn before the ramp is looked for, so the draw is used up even if no ramp is found.
  const int drawn = RandomRange(0, static_cast<int>(vehicles.size()));
  if (drawn < 0 || drawn >= static_cast<int>(vehicles.size()))
    throw engine::Fault("rampVehicles.set1 of AllLevelObjects is empty: no ramp vehicle");
  const TemplateSlot vehicle = vehicles[static_cast<std::size_t>(drawn)];

  // Our own ramp first: another level laid after this one would have registered its ramp since.
  Ramp* ramp = nullptr;
  // The first ramp in track order is kept, and tiles destroyed since the build are passed over.
  for (const auto& tile : spawnedTiles)
    if (engine::Object* t = tile.Get(); t && !ramp) ramp = t->GetComponentInChildren<Ramp>();
  if (!ramp) ramp = Ramp::instance.Get();
  if (!ramp) throw engine::Fault("no Ramp is registered: the ramp tile carries none");
  const engine::Object* point = ramp->vehicleSpawnPoint.Get();
  if (!point) throw engine::Fault("vehicleSpawnPoint of the Ramp on " + ramp->GetObject().Name() + " is empty");

  // The yaw comes from the turnValue that stands once the whole track is laid, not from the spawn
  // point's own rotation.
  SpawnObject(vehicle, *point, engine::AngleAxis(RampVehicleYaw(turnValue), kUp));
}

}  // namespace game
