// The audio device in a browser: Web Audio, pulling the mixer from a script processor on the
// page's own thread. Browsers start sound only after a gesture, so the audio context is made on
// the first touch, click or key press.
#include <emscripten.h>

#include <vector>

#include "engine/platform/platform.h"

namespace engine::platform {
namespace {
struct Device {
  AudioPull pull = nullptr;
  void* user = nullptr;
  int channels = 2;
  std::vector<float> buffer;
};
Device g_device;
bool g_open = false;

// Makes the audio context on the first gesture (browsers start sound only after one) and pulls
// the mixer from a script processor; 0 without Web Audio.
EM_JS(int, OpenWebAudio, (int rate, int channels), {
  var AC = window.AudioContext || window.webkitAudioContext;
  if (!AC) return 0;
  var audio = Module.stampedoAudio = {open: true};
  var start = function() {
    if (!audio.open) return;
    if (!audio.context) {
      try { audio.context = new AC({sampleRate: rate}); } catch (e) { audio.context = new AC(); }
      var node = audio.context.createScriptProcessor(1024, 0, 2);
      node.onaudioprocess = function(ev) {
        var out = ev.outputBuffer;
        var n = out.length;
        var l = out.getChannelData(0);
        var r = out.getChannelData(1);
        var at = audio.open ? Module._stampedo_audio_pull(n) : 0;
        if (!at) { l.fill(0); r.fill(0); return; }
        var f = HEAPF32.subarray(at >> 2, (at >> 2) + n * channels);
        for (var i = 0; i < n; ++i) {
          l[i] = f[i * channels];
          r[i] = f[i * channels + (channels > 1 ? 1 : 0)];
        }
      };
      node.connect(audio.context.destination);
      audio.node = node;
    }
    if (audio.context.state !== 'running') audio.context.resume();
  };
  audio.start = start;
  ['touchend', 'mouseup', 'keydown'].forEach(function(type) { window.addEventListener(type, start, true); });
  return 1;
});

EM_JS(void, CloseWebAudio, (), {
  var audio = Module.stampedoAudio;
  if (!audio) return;
  audio.open = false;
  ['touchend', 'mouseup', 'keydown'].forEach(function(type) { window.removeEventListener(type, audio.start, true); });
  if (audio.node) audio.node.disconnect();
  if (audio.context) audio.context.close();
  Module.stampedoAudio = null;
});
}  // namespace

// Fills the mixer's buffer for the page's script processor; gives its address in the heap.
extern "C" EMSCRIPTEN_KEEPALIVE float* stampedo_audio_pull(int frames) {
  if (!g_open || frames <= 0) return nullptr;
  g_device.buffer.assign(static_cast<std::size_t>(frames * g_device.channels), 0.0f);
  g_device.pull(g_device.user, g_device.buffer.data(), static_cast<std::size_t>(frames));
  return g_device.buffer.data();
}

int OpenAudioDevice(int rate, int channels, bool headless, AudioPull pull, void* user, std::string& error) {
  if (headless) {
    error = "no audio device headless, sound is off";
    return 0;
  }
  if (g_open) {
    error = "the audio device is in use, sound is off";
    return 0;
  }
  const int ok = OpenWebAudio(rate, channels);
  if (!ok) {
    error = "this browser has no Web Audio, sound is off";
    return 0;
  }
  g_device.pull = pull;
  g_device.user = user;
  g_device.channels = channels;
  g_open = true;
  return 1;
}

void CloseAudioDevice(int) {
  if (!g_open) return;
  g_open = false;
  CloseWebAudio();
  g_device = {};
}

bool AudioPullsOnMainThread() { return true; }

}  // namespace engine::platform
