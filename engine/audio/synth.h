// The game's own sounds, synthesised from code at first use: a driving music loop, a shout and
// smash sounds. Deterministic (their own noise source, never the gameplay random draws), so a
// run sounds the same every time.
#pragma once
#include <string_view>
#include <vector>

namespace engine {

// Interleaved stereo at AudioClip::kRate, peaks at most 0.9; empty for an unknown name.
// Names: music_drive (a seamless loop of four bars), shout, smash_metal, smash_glass,
// smash_wood, smash_car, music_lobby (a calm loop of two bars), rage_on, rage_off, door_break,
// sting_complete, sting_failed, ui_tap, and horn_0 to horn_11 (one chime a semitone apart).
// Any thread, several at once.
std::vector<float> SynthesizeSound(std::string_view name);
bool IsSynthesizedSound(std::string_view name);  // SynthesizeSound gives samples for it
const std::vector<std::string_view>& SynthesizedSoundNames();

}  // namespace engine
