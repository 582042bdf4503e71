#include "engine/audio/synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <tuple>

#include "engine/audio/audio_clip.h"

namespace engine {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kRate = static_cast<float>(AudioClip::kRate);

// xorshift32: a noise source of our own, so sounds never disturb the gameplay random draws.
struct Noise {
  // Must not start at zero: the shifts and xors would keep it there and Next would return -1 for
  // ever.
  std::uint32_t state;
  float Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // Maps the state to -1 to 1: 2147483648 gives 0, and the largest state rounds up in float to
    // give exactly 1.
    return static_cast<float>(state) / 2147483648.0f - 1.0f;
  }
  float Range(float lo, float hi) { return lo + (hi - lo) * (Next() * 0.5f + 0.5f); }
};

// RBJ biquads.
struct Biquad {
  float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, z1 = 0, z2 = 0;
  float Run(float x) {
    const float y = b0 * x + z1;
    // z1 needs the old z2, so these two updates cannot be swapped.
    z1 = b1 * x - a1 * y + z2;
    z2 = b2 * x - a2 * y;
    return y;
  }
  void Set(float c0, float c1, float c2, float d0, float d1, float d2) {
    // Dividing by d0 here spares Run a division per sample. z1 and z2 are left alone, so a filter
    // can be retuned in the middle of a sound without losing its memory.
    b0 = c0 / d0, b1 = c1 / d0, b2 = c2 / d0, a1 = d1 / d0, a2 = d2 / d0;
  }
  // Passes f at full strength and fades to both sides; a larger q makes the band narrower. f must
  // stay above 0 and below half of kRate.
  void BandPass(float f, float q) {
    const float w = 2 * kPi * f / kRate, alpha = std::sin(w) / (2 * q);
    Set(alpha, 0, -alpha, 1 + alpha, -2 * std::cos(w), 1 - alpha);
  }
  void HighPass(float f, float q) {
    const float w = 2 * kPi * f / kRate, alpha = std::sin(w) / (2 * q), c = std::cos(w);
    Set((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha);
  }
};

// A stereo buffer; a looping one wraps what is written past its end to its start.
struct Buffer {
  std::vector<float> left, right;
  bool wrap = false;
  explicit Buffer(std::size_t frames, bool loop = false) : left(frames), right(frames), wrap(loop) {}
  std::size_t Size() const { return left.size(); }
  void Add(std::size_t i, float v, float pan = 0.0f) {
    // The wrap lets a drum tail from the last beat ring on into the first, which hides the seam of
    // the loop. Without it, a tail past the end is cut off.
    if (wrap) i %= Size();
    else if (i >= Size()) return;
    // pan runs from -1 (left only) to 1 (right only) and turns down just the far side: 0.3 gives
    // left 0.7 and right 1.
    left[i] += v * (pan > 0 ? 1 - pan : 1);
    right[i] += v * (pan < 0 ? 1 + pan : 1);
  }
  std::vector<float> Finish(float peak) const {
    // The tiny start value keeps a silent buffer from dividing by zero; its samples stay 0
    // whatever the gain.
    float most = 1e-9f;
    for (std::size_t i = 0; i < Size(); ++i) most = std::max({most, std::fabs(left[i]), std::fabs(right[i])});
    const float gain = peak / most;
    std::vector<float> out(Size() * 2);
    for (std::size_t i = 0; i < Size(); ++i) {
      out[2 * i] = left[i] * gain;
      out[2 * i + 1] = right[i] * gain;
    }
    return out;
  }
};

std::size_t Frames(float seconds) { return static_cast<std::size_t>(seconds * kRate); }

// ---- curves shared between notes and sounds ----
//
// Most envelopes are a function of the time since a note began and of nothing else, and many
// notes share them (every kick of the loop, every bell's overtones, the metal partials of three
// smashes). Each curve is computed once, with the very expression the note would evaluate, and
// read back from then on: the samples are the same to the bit, at a fraction of the cost (the
// exponentials and sines are most of the synthesis, which runs while the game scene is read).
// A synthesis keeps its curves for as long as it runs (SynthesizeSound clears them), on its own
// thread.

float Seconds(std::size_t i) { return static_cast<float>(i) / kRate; }

// A curve: `make(i)` for i from 0, extended on demand; kept by a key of the caller's.
template <typename Key>
class Curves {
 public:
  template <typename Make>
  const float* Get(const Key& key, std::size_t frames, Make make) {
    std::vector<float>& c = curves_[key];
    for (std::size_t i = c.size(); i < frames; ++i) c.push_back(make(i));
    return c.data();
  }
  void Clear() { curves_.clear(); }

 private:
  std::map<Key, std::vector<float>> curves_;
};

// Float keys by their bits: two rates that print alike are still two curves.
std::uint32_t Bits(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

struct SharedCurves {
  Curves<std::uint32_t> decays;                                          // exp(-t * rate)
  Curves<std::tuple<std::size_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t>> thumps;  // see Thump
  Curves<int> fixed;                                                     // the few curves of one shape each
  void Clear() {
    decays.Clear();
    thumps.Clear();
    fixed.Clear();
  }
};
SharedCurves& Shared() {
  thread_local SharedCurves curves;
  return curves;
}

// exp(-t * rate) for the first `frames` frames of a note.
const float* Decay(float rate, std::size_t frames) {
  return Shared().decays.Get(Bits(rate), frames, [rate](std::size_t i) { return std::exp(-Seconds(i) * rate); });
}

enum FixedCurve { kBassCutoff, kBassShape, kBrassCutoff, kSnareTone, kBellAttack };

// ---- music: four bars of a driving rock-ish loop at 132 beats a minute ----

// A sine whose pitch falls from base + sweep towards base and whose loudness dies away: the
// body of a kick drum or of a heavy thing hitting the ground.
void Thump(Buffer& b, std::size_t at, std::size_t frames, float base, float sweep, float sweepRate, float decay,
           float gain) {
  // The sound before its gain depends on its length and shape only: the loops' beats share it. The
  // key holds the length, so a curve is always made whole, in one pass (the phase runs on).
  float phase = 0;
  const float* bend = Decay(sweepRate, frames);
  const float* fade = Decay(decay, frames);
  const float* shape = Shared().thumps.Get({frames, Bits(base), Bits(sweep), Bits(sweepRate), Bits(decay)}, frames, [&](std::size_t i) {
    phase += 2 * kPi * (base + sweep * bend[i]) / kRate;
    return std::sin(phase) * fade[i];
  });
  for (std::size_t i = 0; i < frames; ++i) b.Add(at + i, shape[i] * gain);
}

// Falls from 120 Hz (45 + 75) towards 45 Hz.
void Kick(Buffer& b, std::size_t at) { Thump(b, at, Frames(0.35f), 45, 75, 30, 9, 0.9f); }

void Snare(Buffer& b, std::size_t at, Noise& n) {
  Biquad bp;
  bp.BandPass(1800, 0.7f);
  const std::size_t frames = Frames(0.25f);
  const float* fade = Decay(18, frames);
  const float* tone = Shared().fixed.Get(kSnareTone, frames, [](std::size_t i) {
    const float t = Seconds(i);
    return std::sin(2 * kPi * 185 * t) * std::exp(-t * 25) * 0.3f;
  });
  for (std::size_t i = 0; i < frames; ++i) b.Add(at + i, bp.Run(n.Next()) * fade[i] * 0.9f + tone[i]);
}

void Hat(Buffer& b, std::size_t at, float volume, float pan, Noise& n) {
  Biquad hp;
  hp.HighPass(7000, 0.8f);
  const std::size_t frames = Frames(0.05f);
  const float* fade = Decay(70, frames);
  for (std::size_t i = 0; i < frames; ++i) b.Add(at + i, hp.Run(n.Next()) * fade[i] * volume, pan);
}

void BassNote(Buffer& b, std::size_t at, std::size_t length, float freq) {
  float phase = 0, lp1 = 0, lp2 = 0;
  const float* filter = Shared().fixed.Get(kBassCutoff, length, [](std::size_t i) {
    const float cutoff = 300 + 1400 * std::exp(-Seconds(i) * 14);
    return 1 - std::exp(-2 * kPi * cutoff / kRate);
  });
  const float* shape = Shared().fixed.Get(kBassShape, length, [](std::size_t i) { return 0.7f + 0.3f * std::exp(-Seconds(i) * 8); });
  for (std::size_t i = 0; i < length; ++i) {
    const float t = Seconds(i);
    phase += freq / kRate;
    phase -= std::floor(phase);
    const float saw = 2 * phase - 1;
    const float a = filter[i];
    lp1 += a * (saw - lp1);
    lp2 += a * (lp1 - lp2);
    const float attack = std::min(1.0f, t / 0.005f);
    const float release = std::min(1.0f, static_cast<float>(length - i) / static_cast<float>(Frames(0.015f)));
    b.Add(at + i, lp2 * attack * release * shape[i] * 0.5f);
  }
}

void Stab(Buffer& b, std::size_t at, const float (&chord)[3]) {
  const std::size_t frames = Frames(0.14f);
  const float* fade = Decay(16, frames);
  for (int v = 0; v < 3; ++v) {
    float lp = 0;
    for (std::size_t i = 0; i < frames; ++i) {
      const float t = Seconds(i);
      const float square = std::fmod(t * chord[v], 1.0f) < 0.5f ? 1.0f : -1.0f;
      lp += 0.3f * (square - lp);
      b.Add(at + i, lp * fade[i] * 0.09f, (static_cast<float>(v) - 1) * 0.5f);
    }
  }
}

std::vector<float> Music() {
  constexpr int kBeats = 16;
  // 44100 * 60 / 132 is 20045.45, cut to 20045. Sizing the buffer as 16 whole beats, 320720 frames
  // or about 7.27 s, makes the loop point fall exactly on a beat.
  const std::size_t beat = static_cast<std::size_t>(kRate * 60 / 132);
  const std::size_t eighth = beat / 2;
  Buffer b(beat * kBeats, true);
  Noise n{0x5eed1234u};
  const float roots[4] = {55.0f, 43.65f, 65.41f, 49.0f};  // A, F, C, G
  const float chords[4][3] = {{220.0f, 261.63f, 329.63f}, {174.61f, 220.0f, 261.63f},
                              {261.63f, 329.63f, 392.0f}, {196.0f, 246.94f, 293.66f}};
  const float octave[8] = {1, 1, 2, 1, 1, 2, 1, 2};
  for (int i = 0; i < kBeats; ++i) {
    const std::size_t at = static_cast<std::size_t>(i) * beat;
    Kick(b, at);
    if (i % 2 == 1) Snare(b, at, n);
  }
  for (int e = 0; e < kBeats * 2; ++e) {
    const std::size_t at = static_cast<std::size_t>(e) * eighth;
    Hat(b, at, e % 2 ? 0.22f : 0.12f, e % 2 ? 0.3f : -0.3f, n);
    // Eight eighths make a bar, so bar runs 0 to 3; more than 16 beats would read past the four
    // roots and chords.
    const int bar = e / 8;
    BassNote(b, at, eighth * 9 / 10, roots[bar] * octave[e % 8]);
    if (e % 8 == 3 || e % 8 == 7) Stab(b, at, chords[bar]);
  }
  // A noise riser over the last two beats pulls the loop back to its start.
  Biquad sweep;
  const std::size_t riseStart = beat * (kBeats - 2), riseLength = beat * 2;
  for (std::size_t i = 0; i < riseLength; ++i) {
    const float f = static_cast<float>(i) / static_cast<float>(riseLength);
    // The centre climbs from 500 towards 5000 Hz, passing 1625 Hz halfway. Retuning every 32
    // frames saves a sine and a cosine on the others.
    if (i % 32 == 0) sweep.BandPass(500 + 4500 * f * f, 2.0f);
    b.Add(riseStart + i, sweep.Run(n.Next()) * f * 0.35f);
  }
  return b.Finish(0.8f);
}

// ---- a shout: "hey!" from a sawtooth voice through moving formants ----

std::vector<float> Shout() {
  Buffer b(Frames(0.75f));
  Noise n{0xa11ce5u};
  Biquad f1, f2, f3;
  float phase = 0;
  const float breath = 0.06f;  // the "h" before the voice
  for (std::size_t i = 0; i < b.Size(); ++i) {
    const float t = static_cast<float>(i) / kRate;
    const float voiced = std::clamp((t - breath) / 0.03f, 0.0f, 1.0f);
    const float glide = std::min(1.0f, t / 0.14f);
    // Rises from 175 to 290 Hz in 0.14 s, holds until 0.3 s, then drops by 50 Hz a second, with a
    // 3 percent wobble six times a second.
    const float pitch = (175 + 115 * glide - 50 * std::max(0.0f, t - 0.3f)) * (1 + 0.03f * std::sin(2 * kPi * 6 * t));
    phase += pitch / kRate;
    phase -= std::floor(phase);
    // Noise is at 0.65 while unvoiced and sinks to 0.15 as the saw fades in between 0.06 and 0.09
    // s.
    const float source = (2 * phase - 1) * voiced + n.Next() * (0.15f + 0.5f * (1 - voiced));
    if (i % 64 == 0) {  // "eh" sliding towards "ee"
      const float k = std::clamp((t - 0.25f) / 0.35f, 0.0f, 1.0f);
      f1.BandPass(560 - 250 * k, 9);
      f2.BandPass(1800 + 450 * k, 12);
      f3.BandPass(2500 + 450 * k, 18);
    }
    const float vowel = f1.Run(source) + 0.6f * f2.Run(source) + 0.3f * f3.Run(source);
    // The fade out runs from 0.53 to 0.75 s, reaching zero just as the buffer ends.
    const float envelope = std::min(1.0f, t / 0.02f) * std::clamp((0.75f - t) / 0.22f, 0.0f, 1.0f);
    b.Add(i, vowel * envelope);
  }
  return b.Finish(0.9f);
}

// ---- smashes ----

void Partials(Buffer& b, std::size_t at, float seconds, const float* freqs, const float* amps, const float* decays,
              int count, Noise& n, float scale = 1.0f) {
  const std::size_t frames = Frames(seconds);
  for (int p = 0; p < count; ++p) {
    const float f = freqs[p] * scale * n.Range(0.98f, 1.02f);
    const float pan = n.Range(-0.4f, 0.4f);
    const float* fade = Decay(decays[p], frames);
    for (std::size_t i = 0; i < frames; ++i) b.Add(at + i, std::sin(2 * kPi * f * Seconds(i)) * amps[p] * fade[i], pan);
  }
}

void NoiseBurst(Buffer& b, std::size_t at, float seconds, Biquad filter, float decay, float volume, Noise& n) {
  const std::size_t frames = Frames(seconds);
  const float* fade = Decay(decay, frames);
  for (std::size_t i = 0; i < frames; ++i) b.Add(at + i, filter.Run(n.Next()) * fade[i] * volume);
}

void Pings(Buffer& b, int count, float spread, float volume, Noise& n) {
  for (int p = 0; p < count; ++p) {
    // Squaring u crowds the pings towards the start: with spread 0.35, a u of 0.5 starts at 0.0875
    // s instead of 0.175 s.
    const float u = n.Range(0, 1);
    const std::size_t at = Frames(spread * u * u);
    const float f = n.Range(2500, 7500), decay = n.Range(25, 60), amp = n.Range(0.4f, 1.0f) * volume, pan = n.Range(-0.8f, 0.8f);
    for (std::size_t i = 0; i < Frames(0.2f); ++i) {
      const float t = static_cast<float>(i) / kRate;
      b.Add(at + i, std::sin(2 * kPi * f * t) * amp * std::exp(-t * decay), pan);
    }
  }
}

// These are not whole multiples of 431, so the mix clangs like metal and does not settle into a
// clear note.
constexpr float kMetalFreqs[] = {431, 1017, 1603, 2311, 3197, 4409};
constexpr float kMetalAmps[] = {0.5f, 0.4f, 0.35f, 0.25f, 0.2f, 0.15f};
constexpr float kMetalDecays[] = {4, 5, 6, 8, 10, 12};

std::vector<float> SmashMetal() {
  Buffer b(Frames(0.9f));
  Noise n{0x3e7a1u};
  Biquad hp;
  hp.HighPass(2000, 0.7f);
  NoiseBurst(b, 0, 0.03f, hp, 60, 0.8f, n);
  Partials(b, 0, 0.9f, kMetalFreqs, kMetalAmps, kMetalDecays, 6, n);
  Biquad bp;
  bp.BandPass(3500, 1.5f);
  for (std::size_t i = 0; i < b.Size(); ++i) {  // a rattle of loose parts
    const float t = static_cast<float>(i) / kRate;
    // The absolute value of a 23 Hz sine swells 46 times a second, which chops the noise into a
    // rattle.
    b.Add(i, bp.Run(n.Next()) * std::exp(-t * 6) * 0.4f * std::fabs(std::sin(2 * kPi * 23 * t)));
  }
  return b.Finish(0.9f);
}

std::vector<float> SmashGlass() {
  Buffer b(Frames(0.7f));
  Noise n{0x91a55u};
  Biquad hp;
  hp.HighPass(3000, 0.7f);
  NoiseBurst(b, 0, 0.15f, hp, 30, 0.8f, n);
  Pings(b, 40, 0.35f, 0.25f, n);
  return b.Finish(0.9f);
}

std::vector<float> SmashWood() {
  Buffer b(Frames(0.4f));
  Noise n{0x300du};
  Thump(b, 0, b.Size(), 60, 35, 25, 20, 0.7f);
  Biquad crack, knock, splinter;
  crack.BandPass(700, 1.5f);
  knock.BandPass(400, 2.0f);
  splinter.BandPass(2000, 1.0f);
  NoiseBurst(b, 0, 0.3f, crack, 25, 1.2f, n);
  // Starting 0.04 s late makes this a second knock after the crack.
  NoiseBurst(b, Frames(0.04f), 0.25f, knock, 30, 0.8f, n);
  NoiseBurst(b, 0, 0.4f, splinter, 12, 0.25f, n);
  return b.Finish(0.9f);
}

std::vector<float> SmashCar() {
  Buffer b(Frames(1.2f));
  Noise n{0xca7u};
  Thump(b, 0, b.Size(), 35, 25, 8, 5, 0.9f);
  Biquad hp;
  hp.HighPass(1200, 0.7f);
  NoiseBurst(b, 0, 0.08f, hp, 35, 0.9f, n);
  // The scale of 0.7 lowers the partials for a heavier body: 431 Hz becomes about 302 Hz before
  // detuning.
  Partials(b, 0, 1.2f, kMetalFreqs, kMetalAmps, kMetalDecays, 6, n, 0.7f);
  // The pings get a buffer of their own so that they can be added 0.05 s late as one layer. Only
  // its left side is used, so they end up in the centre.
  Buffer glass(b.Size());
  Pings(glass, 30, 0.4f, 0.18f, n);
  for (std::size_t i = 0; i < b.Size(); ++i) b.Add(i + Frames(0.05f), glass.left[i]);
  return b.Finish(0.9f);
}

// ---- cues: horn pick-ups, rage, doors, stings, taps, and the lobby's loop ----

// A bell-like tone: a sine with a little of its octave and twelfth, soft attack, long decay.
void Bell(Buffer& b, std::size_t at, float seconds, float freq, float gain, float decay, float pan = 0.0f) {
  const std::size_t frames = Frames(seconds);
  const float* octave = Decay(6, frames);
  const float* twelfth = Decay(10, frames);
  const float* fade = Decay(decay, frames);
  const float* attack = Shared().fixed.Get(kBellAttack, frames, [](std::size_t i) { return std::min(1.0f, Seconds(i) / 0.004f); });
  for (std::size_t i = 0; i < frames; ++i) {
    const float t = Seconds(i);
    const float tone = std::sin(2 * kPi * freq * t) + 0.35f * std::sin(4 * kPi * freq * t) * octave[i] +
                       0.15f * std::sin(6 * kPi * freq * t) * twelfth[i];
    b.Add(at + i, tone * gain * attack[i] * fade[i], pan);
  }
}

// A brass-ish note: a filtered sawtooth with a swell, for the stings.
void Brass(Buffer& b, std::size_t at, float seconds, float freq, float gain, float pan = 0.0f, float bend = 0.0f) {
  float phase = 0, lp = 0;
  const std::size_t n = Frames(seconds);
  const float* filter = Shared().fixed.Get(kBrassCutoff, n, [](std::size_t i) {
    const float cutoff = 600 + 2400 * std::min(1.0f, Seconds(i) / 0.08f);
    return 1 - std::exp(-2 * kPi * cutoff / kRate);
  });
  for (std::size_t i = 0; i < n; ++i) {
    const float t = Seconds(i);
    phase += freq * (1 + bend * t) / kRate;
    phase -= std::floor(phase);
    const float saw = 2 * phase - 1;
    lp += filter[i] * (saw - lp);
    const float release = std::min(1.0f, static_cast<float>(n - i) / static_cast<float>(Frames(0.08f)));
    b.Add(at + i, lp * gain * std::min(1.0f, t / 0.02f) * release, pan);
  }
}

// The horn pick-up chime, `step` semitones above its base: the pitch rises with the rage counter.
std::vector<float> HornChime(int step) {
  Buffer b(Frames(0.45f));
  const float f = 660.0f * std::pow(2.0f, static_cast<float>(step) / 12.0f);
  Bell(b, 0, 0.45f, f, 0.5f, 9);
  Bell(b, Frames(0.05f), 0.4f, f * 1.5f, 0.35f, 11, 0.2f);
  return b.Finish(0.7f);
}

std::vector<float> RageOn() {
  Buffer b(Frames(1.3f));
  Noise n{0x7a6e0u};
  Thump(b, 0, b.Size(), 40, 60, 6, 3, 1.0f);
  Biquad roar;
  for (std::size_t i = 0; i < b.Size(); ++i) {  // a rising roar
    const float t = static_cast<float>(i) / kRate;
    if (i % 32 == 0) roar.BandPass(200 + 1400 * std::min(1.0f, t / 0.7f), 1.2f);
    b.Add(i, roar.Run(n.Next()) * std::min(1.0f, t / 0.1f) * std::exp(-t * 1.8f) * 1.6f);
  }
  Brass(b, Frames(0.05f), 0.9f, 110, 0.35f, -0.3f, 0.4f);
  Brass(b, Frames(0.05f), 0.9f, 164.8f, 0.3f, 0.3f, 0.4f);
  return b.Finish(0.9f);
}

std::vector<float> RageOff() {
  Buffer b(Frames(0.8f));
  Noise n{0x0ffu};
  Biquad sweep;
  for (std::size_t i = 0; i < b.Size(); ++i) {  // air let out: a falling band of noise
    const float t = static_cast<float>(i) / kRate;
    if (i % 32 == 0) sweep.BandPass(2500 * std::exp(-t * 3) + 150, 1.5f);
    b.Add(i, sweep.Run(n.Next()) * std::min(1.0f, t / 0.03f) * std::exp(-t * 3.5f));
  }
  return b.Finish(0.6f);
}

std::vector<float> DoorBreak() {
  Buffer b(Frames(1.0f));
  Noise n{0xd00b2u};
  Thump(b, 0, b.Size(), 38, 50, 10, 5, 1.0f);
  Biquad crack;
  crack.BandPass(900, 1.0f);
  NoiseBurst(b, 0, 0.5f, crack, 9, 1.4f, n);
  Partials(b, Frames(0.02f), 0.9f, kMetalFreqs, kMetalAmps, kMetalDecays, 6, n, 0.5f);
  return b.Finish(0.9f);
}

std::vector<float> StingComplete() {
  Buffer b(Frames(1.6f));
  const float notes[4] = {523.25f, 659.25f, 783.99f, 1046.5f};  // C E G C, rising
  for (int i = 0; i < 4; ++i) {
    const float hold = i == 3 ? 0.9f : 0.16f;
    Brass(b, Frames(0.12f * static_cast<float>(i)), hold, notes[i] / 2, 0.35f, 0.0f);
    Bell(b, Frames(0.12f * static_cast<float>(i)), hold + 0.4f, notes[i], 0.3f, i == 3 ? 3.0f : 8.0f, i % 2 ? 0.3f : -0.3f);
  }
  return b.Finish(0.8f);
}

std::vector<float> StingFailed() {
  Buffer b(Frames(1.4f));
  const float notes[3] = {392.0f, 369.99f, 349.23f};  // G, F sharp, F: sinking
  for (int i = 0; i < 3; ++i)
    Brass(b, Frames(0.3f * static_cast<float>(i)), i == 2 ? 0.9f : 0.28f, notes[i] / 2, 0.4f, 0.0f, i == 2 ? -0.08f : 0.0f);
  Thump(b, Frames(0.6f), Frames(0.7f), 45, 30, 10, 6, 0.6f);
  return b.Finish(0.75f);
}

std::vector<float> Tap() {
  Buffer b(Frames(0.22f));
  Bell(b, 0, 0.22f, 1400, 0.6f, 30);
  Thump(b, 0, Frames(0.06f), 180, 200, 80, 60, 0.4f);
  return b.Finish(0.7f);
}

// The lobby's loop: slow bell chords over a soft pulse, eight beats at 96 a minute.
std::vector<float> LobbyLoop() {
  constexpr int kBeats = 8;
  const std::size_t beat = static_cast<std::size_t>(kRate * 60 / 96);
  Buffer b(beat * kBeats, true);
  const float chords[2][3] = {{220.0f, 277.18f, 329.63f}, {246.94f, 293.66f, 369.99f}};
  for (int i = 0; i < kBeats; ++i) {
    const std::size_t at = static_cast<std::size_t>(i) * beat;
    Thump(b, at, Frames(0.3f), 50, 30, 30, 12, i % 2 ? 0.25f : 0.45f);
    const float (&chord)[3] = chords[i / 4];
    Bell(b, at + beat / 2, 0.6f, chord[i % 3] * 2, 0.16f, 5, (static_cast<float>(i % 3) - 1) * 0.5f);
    if (i % 4 == 0)
      for (int v = 0; v < 3; ++v) Bell(b, at, 2.4f, chord[v], 0.12f, 1.2f, (static_cast<float>(v) - 1) * 0.4f);
  }
  return b.Finish(0.6f);
}

constexpr int kHornSteps = 12;

}  // namespace

const std::vector<std::string_view>& SynthesizedSoundNames() {
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> all = {"music_drive", "shout",       "smash_metal",    "smash_glass",
                                         "smash_wood",  "smash_car",   "music_lobby",    "rage_on",
                                         "rage_off",    "door_break",  "sting_complete", "sting_failed",
                                         "ui_tap"};
    static const char* const horns[kHornSteps] = {"horn_0", "horn_1", "horn_2", "horn_3", "horn_4",  "horn_5",
                                                  "horn_6", "horn_7", "horn_8", "horn_9", "horn_10", "horn_11"};
    for (const char* h : horns) all.emplace_back(h);
    return all;
  }();
  return names;
}

namespace {

std::vector<float> Synthesize(std::string_view name) {
  if (name == "music_drive") return Music();
  if (name == "shout") return Shout();
  if (name == "smash_metal") return SmashMetal();
  if (name == "smash_glass") return SmashGlass();
  if (name == "smash_wood") return SmashWood();
  if (name == "smash_car") return SmashCar();
  if (name == "music_lobby") return LobbyLoop();
  if (name == "rage_on") return RageOn();
  if (name == "rage_off") return RageOff();
  if (name == "door_break") return DoorBreak();
  if (name == "sting_complete") return StingComplete();
  if (name == "sting_failed") return StingFailed();
  if (name == "ui_tap") return Tap();
  if (name.starts_with("horn_")) {
    const std::string_view digits = name.substr(5);
    int step = 0;
    for (char c : digits) {
      if (c < '0' || c > '9' || digits.size() > 2) return {};
      step = step * 10 + (c - '0');
    }
    if (!digits.empty() && step < kHornSteps) return HornChime(step);
  }
  return {};
}

}  // namespace

bool IsSynthesizedSound(std::string_view name) {
  const auto& names = SynthesizedSoundNames();
  return std::find(names.begin(), names.end(), name) != names.end();
}

std::vector<float> SynthesizeSound(std::string_view name) {
  std::vector<float> samples = Synthesize(name);
  Shared().Clear();
  return samples;
}

}  // namespace engine
