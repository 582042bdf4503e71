// The platform seam: everything that differs between the desktop (SDL2, OpenGL 3.3 core) and a
// phone's browser (WebAssembly, WebGL 2, no threads). Each platform is one folder that defines
// this whole set, engine/platform/desktop/ and engine/platform/web/, and the build compiles one
// of them; nothing outside those folders asks which platform it runs on.
//
// Besides the functions below, each platform defines:
//   Window (engine/render/window.h)       the window, its drawing context and its event pump:
//                                         fingers, mouse, keys, focus, resizes into Input/Engine
//   Input::FeedSdlEvent (desktop only)    SDL's events into Input's Feed* calls
//   Worker (engine/assets/worker.h)       asynchronous asset reading: a thread, or between frames
//   DesktopHaptics (device/haptics.h)     pulses: a game controller's rumble, navigator.vibrate
//   DesktopDeviceInfo's memory readings   (device/device_info.h)
// What a platform cannot do logs one warning and gives a neutral value, never a failure.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace engine::platform {

// ---- frame clock and main loop
// Seconds from an arbitrary start, steady (never set back).
double Now();
// Calls `frame` until it returns false, then `done` once. The desktop loops here and returns
// after `done`; the browser calls `frame` from its animation frames and this never returns (the
// caller's locals stay alive for the page's life).
void RunLoop(std::function<bool()> frame, std::function<void()> done);
// Runs `job` away from the frames: on the desktop on a few threads of the platform's own, oldest
// first, several at once (those not begun when the loop ends are dropped); in the browser between
// frames that left time to spare, one after another. The caller must not wait for it on the web (nothing else runs meanwhile).
void RunInBackground(std::function<void()> job);

// ---- audio device
// Fills `frames` interleaved float frames (the mixer's rate and channels); may run on another thread.
using AudioPull = void (*)(void* user, float* out, std::size_t frames);
// Opens an output device and gives its number; 0 with the reason when there is none (the mixer
// then follows the frame clock). `headless` asks for a silent device.
int OpenAudioDevice(int rate, int channels, bool headless, AudioPull pull, void* user, std::string& error);
void CloseAudioDevice(int device);  // after it returns, its `pull` is not called again
// The device calls `pull` on the main thread, between frames (a browser), not on a thread of its own.
bool AudioPullsOnMainThread();

// ---- audio files
// A WAV file as float frames at `rate` with `channels`; false with the reason when it cannot be read.
bool DecodeWav(const std::string& path, int rate, int channels, std::vector<float>& out, std::string& error);
// Interleaved float samples from another rate or channel count to `toRate`/`toChannels`.
std::vector<float> ConvertSamples(const float* samples, std::size_t count, int channels, int rate, int toChannels,
                                  int toRate);

// ---- device
int SystemMemoryMB();    // 0 when the device does not say
int GraphicsMemoryMB();  // 0 when the device does not say (asked only with a current context)

// ---- the back gesture
// While `want`, the platform's back gesture reaches the game as an Escape press instead of doing
// what it does by itself (a browser keeps one step of its history for the game). The desktop has
// no such gesture.
void WantBackGesture(bool want);

// ---- the save
// The store has written its database file `path`; the browser copies it to its own storage.
void SaveWritten(const std::string& path);

}  // namespace engine::platform
