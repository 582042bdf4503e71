#include "game/flow/sceneloader.h"

#include <algorithm>

#include "engine/assets/asset_loader.h"
#include "engine/device/device.h"
#include "engine/serialize/registry.h"

namespace game {

static const auto registeredSceneloader = engine::Register<Sceneloader>("Sceneloader").Field("slider", &Sceneloader::slider);

void Sceneloader::OnCreate() {
  engine::DeviceServices::GetAds().Initialize();
  engine::DeviceServices::GetAnalytics().Initialize();
}

void Sceneloader::OnStart() { LoadLevel(1); }

void Sceneloader::LoadLevel(int sceneIndex) { StartRoutine(LoadAsynchronously(sceneIndex)); }

// A progress of 0.45 gives 0.5 and 0.9 gives 1; a finished load's 1.0 would give 1.11 and is
// clamped to 1.
float Sceneloader::SliderValue(float progress) { return std::clamp(progress / 0.9f, 0.0f, 1.0f); }

engine::Routine Sceneloader::LoadAsynchronously(int sceneIndex) {
  Load load;
  if (startLoad) {
    load = startLoad(sceneIndex);
  } else {
    const engine::AsyncOperation op = engine::LoadSceneAsync(sceneIndex);
    // A request for no scene of the build has nothing to wait for (the loader logged why).
    load = {[op] { return !op.IsValid() || op.IsDone(); }, [op] { return op.Progress(); }};
  }
  // Completion is tested first, so an invalid operation ends the routine before its progress is
  // read.
  while (!load.isDone()) {
    slider->SetValue(SliderValue(load.progress()));
    co_await engine::NextFrame{};
  }
}

}  // namespace game
