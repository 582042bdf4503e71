// The audio device on SDL2: SDL's own thread pulls the mixed sound.
#include <SDL.h>

#include <map>
#include <memory>

#include "engine/platform/platform.h"

namespace engine::platform {
namespace {
struct Device {
  SDL_AudioDeviceID id = 0;
  AudioPull pull = nullptr;
  void* user = nullptr;
  int channels = 2;
};
std::map<int, std::unique_ptr<Device>> g_devices;

void Callback(void* self, Uint8* stream, int bytes) {
  auto* device = static_cast<Device*>(self);
  const std::size_t frames = static_cast<std::size_t>(bytes) / (sizeof(float) * static_cast<std::size_t>(device->channels));
  device->pull(device->user, reinterpret_cast<float*>(stream), frames);
}
}  // namespace

int OpenAudioDevice(int rate, int channels, bool headless, AudioPull pull, void* user, std::string& error) {
  if (headless) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_DEFAULT);  // the environment wins
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = std::string("no audio device, sound is off (") + SDL_GetError() + ")";
    return 0;
  }
  auto device = std::make_unique<Device>();
  device->pull = pull;
  device->user = user;
  device->channels = channels;
  SDL_AudioSpec want{};
  want.freq = rate;
  want.format = AUDIO_F32SYS;
  want.channels = static_cast<Uint8>(channels);
  want.samples = 1024;
  want.callback = &Callback;
  want.userdata = device.get();
  SDL_AudioSpec have{};
  device->id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);  // SDL converts to what the device takes
  if (device->id == 0) {
    error = std::string("the audio device did not open, sound is off (") + SDL_GetError() + ")";
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return 0;
  }
  const int id = static_cast<int>(device->id);
  SDL_PauseAudioDevice(device->id, 0);
  g_devices[id] = std::move(device);
  return id;
}

void CloseAudioDevice(int device) {
  auto it = g_devices.find(device);
  if (it == g_devices.end()) return;
  SDL_CloseAudioDevice(it->second->id);  // waits for the callback: the mixer is not touched after this
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  g_devices.erase(it);
}

bool AudioPullsOnMainThread() { return false; }

}  // namespace engine::platform
