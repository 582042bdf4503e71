// WAV files and sample conversion without SDL: 16-bit and float PCM WAV files, and a linear
// resampler.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/platform/platform.h"

namespace engine::platform {

std::vector<float> ConvertSamples(const float* samples, std::size_t count, int channels, int rate, int toChannels,
                                  int toRate) {
  std::vector<float> out;
  if (!samples || channels < 1 || toChannels < 1 || rate <= 0 || toRate <= 0) return out;
  const std::size_t frames = count / static_cast<std::size_t>(channels);
  if (frames == 0 || frames > (std::size_t{1} << 28)) return out;
  const double step = static_cast<double>(rate) / toRate;
  const auto outFrames = static_cast<std::size_t>(static_cast<double>(frames) / step);
  out.resize(outFrames * static_cast<std::size_t>(toChannels));
  auto at = [&](std::size_t frame, int c) {
    return samples[std::min(frame, frames - 1) * static_cast<std::size_t>(channels) +
                   static_cast<std::size_t>(std::min(c, channels - 1))];
  };
  for (std::size_t i = 0; i < outFrames; ++i) {
    const double x = static_cast<double>(i) * step;
    const auto f = static_cast<std::size_t>(x);
    const auto t = static_cast<float>(x - static_cast<double>(f));
    for (int c = 0; c < toChannels; ++c) {
      float v = 0.0f;
      if (channels == 1 || toChannels > 1) v = at(f, c) * (1.0f - t) + at(f + 1, c) * t;
      else v = 0.5f * ((at(f, 0) + at(f, 1)) * (1.0f - t) + (at(f + 1, 0) + at(f + 1, 1)) * t);
      out[i * static_cast<std::size_t>(toChannels) + static_cast<std::size_t>(c)] = v;
    }
  }
  return out;
}

bool DecodeWav(const std::string& path, int rate, int channels, std::vector<float>& out, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)), {});
  auto u16 = [&](std::size_t at) { return static_cast<unsigned>(file[at] | (file[at + 1] << 8)); };
  auto u32 = [&](std::size_t at) { return u16(at) | (u16(at + 2) << 16); };
  if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 || std::memcmp(file.data() + 8, "WAVE", 4) != 0) {
    error = "cannot be read: not a WAV file";
    return false;
  }
  unsigned format = 0, fileChannels = 0, fileRate = 0, bits = 0;
  std::vector<float> samples;
  for (std::size_t at = 12; at + 8 <= file.size();) {
    const std::size_t size = u32(at + 4), body = at + 8;
    if (size > file.size() - body) break;
    if (std::memcmp(file.data() + at, "fmt ", 4) == 0 && size >= 16) {
      format = u16(body);
      fileChannels = u16(body + 2);
      fileRate = u32(body + 4);
      bits = u16(body + 14);
    } else if (std::memcmp(file.data() + at, "data", 4) == 0) {
      if (format == 1 && bits == 16)
        for (std::size_t i = body; i + 1 < body + size; i += 2)
          samples.push_back(static_cast<float>(static_cast<std::int16_t>(u16(i))) / 32768.0f);
      else if (format == 3 && bits == 32)
        for (std::size_t i = body; i + 3 < body + size; i += 4) {
          float v = 0.0f;
          std::memcpy(&v, file.data() + i, 4);
          samples.push_back(v);
        }
    }
    at = body + size + (size & 1);
  }
  if (fileChannels < 1 || fileRate == 0 || samples.empty()) {
    error = "cannot be converted: only 16-bit and float PCM WAV files play here";
    return false;
  }
  out = ConvertSamples(samples.data(), samples.size(), static_cast<int>(fileChannels), static_cast<int>(fileRate),
                       channels, rate);
  return true;
}

}  // namespace engine::platform
