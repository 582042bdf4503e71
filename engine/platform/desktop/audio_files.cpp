// WAV files and sample conversion on SDL2.
#include <SDL.h>

#include <cstring>

#include "engine/platform/platform.h"

namespace engine::platform {
namespace {

// Converts any SDL audio format to float at the given rate and channels. SDL_AudioCVT rather than
// an audio stream: the stream of SDL 2.26 drops the resampler's last block on a flush.
std::vector<float> Convert(SDL_AudioFormat format, int channels, int rate, const void* data, int bytes, int toChannels,
                           int toRate) {
  std::vector<float> out;
  SDL_AudioCVT cvt;
  const int built = SDL_BuildAudioCVT(&cvt, format, static_cast<Uint8>(channels), rate, AUDIO_F32SYS,
                                      static_cast<Uint8>(toChannels), toRate);
  if (built < 0 || bytes <= 0 || cvt.len_mult <= 0 || bytes > (1 << 30) / cvt.len_mult) return out;
  std::vector<Uint8> buffer(static_cast<std::size_t>(bytes) * static_cast<std::size_t>(cvt.len_mult));
  std::memcpy(buffer.data(), data, static_cast<std::size_t>(bytes));
  cvt.buf = buffer.data();
  cvt.len = bytes;
  if (built > 0 && SDL_ConvertAudio(&cvt) != 0) return out;
  const int length = built > 0 ? cvt.len_cvt : bytes;
  out.resize(static_cast<std::size_t>(length) / sizeof(float));
  std::memcpy(out.data(), buffer.data(), out.size() * sizeof(float));
  return out;
}

}  // namespace

std::vector<float> ConvertSamples(const float* samples, std::size_t count, int channels, int rate, int toChannels,
                                  int toRate) {
  if (count > static_cast<std::size_t>(1 << 28)) return {};
  return Convert(AUDIO_F32SYS, channels, rate, samples, static_cast<int>(count * sizeof(float)), toChannels, toRate);
}

bool DecodeWav(const std::string& path, int rate, int channels, std::vector<float>& out, std::string& error) {
  SDL_AudioSpec wav{};
  Uint8* data = nullptr;
  Uint32 bytes = 0;
  if (!SDL_LoadWAV(path.c_str(), &wav, &data, &bytes)) {
    error = std::string("cannot be read: ") + SDL_GetError();
    return false;
  }
  out = Convert(wav.format, wav.channels, wav.freq, data, static_cast<int>(bytes), channels, rate);
  SDL_FreeWAV(data);
  if (out.empty() && bytes > 0) {
    error = std::string("cannot be converted: ") + SDL_GetError();
    return false;
  }
  return true;
}

}  // namespace engine::platform
