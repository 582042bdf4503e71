#include "app/recording.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/build_version.h"
#include "engine/device/device.h"
#include "engine/runtime/log.h"
#include "engine/runtime/random.h"
#include "engine/store/store.h"
#include "game/flow/stored_settings.h"

namespace app {
namespace {

using json = nlohmann::json;
using engine::InputEvent;
using Kind = InputEvent::Kind;

constexpr const char* kFormat = "stampedo recording 1";
constexpr const char* kCheckKey = ",\"check\":\"";
constexpr std::size_t kCheckLength = 16;
constexpr std::size_t kMaxLineBytes = 1u << 20;
constexpr int kMaxSource = 1 << 20;
// The stored settings the game reads.
constexpr const char* kSettings[] = {game::keys::mLevel,     game::keys::CurrLevel,      game::keys::HapticState,
                                     game::keys::SoundState, game::keys::InterstitialAd, game::keys::IsDemoCompleted};

// The digest that chains the lines: FNV-1a over the line, started from the line before's.
std::uint64_t Digest(std::uint64_t previous, std::string_view text) {
  std::uint64_t h = 14695981039346656037ull ^ previous;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

std::string Hex(std::uint64_t v) {
  char buf[kCheckLength + 1];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

// A real exactly: the shortest text that reads back as the same float, through a double as a
// JSON reader reads it.
void AppendFloat(std::string& out, float v) {
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  char buf[40];
  auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
  *end = '\0';
  if (static_cast<float>(std::strtod(buf, nullptr)) != v) end = std::to_chars(buf, buf + sizeof buf, static_cast<double>(v)).ptr;
  out.append(buf, end);
}

void AppendDouble(std::string& out, double v) {
  char buf[40];
  out.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

void AppendString(std::string& out, std::string_view text) { out += json(text).dump(-1, ' ', false, json::error_handler_t::replace); }

// A frame length: whole tenths of a millisecond as an integer, any other as seconds, exactly.
void AppendLength(std::string& out, float seconds) {
  if (seconds >= 0.0f && seconds < 1.0e6f) {
    const auto ticks = static_cast<std::int64_t>(std::llround(static_cast<double>(seconds) * 1.0e4));
    if (FrameSeconds(ticks) == seconds) {
      out += std::to_string(ticks);
      return;
    }
  }
  const std::size_t at = out.size();
  AppendFloat(out, seconds);
  if (out.find_first_of(".en", at) == std::string::npos) out += ".0";  // read back as a real
}

const char* Code(Kind kind) {
  switch (kind) {
    case Kind::Down: return "d";
    case Kind::Move: return "m";
    case Kind::Up: return "u";
    case Kind::Cancel: return "c";
    case Kind::CancelAll: return "ca";
    case Kind::KeyDown: return "kd";
    case Kind::KeyUp: return "ku";
    case Kind::Pickup: return "p";
    case Kind::Error: return "e";
    case Kind::Focus: return "f";
    case Kind::Screen: return "s";
    case Kind::Authoring: return "a";
  }
  return "?";
}

std::optional<Kind> KindOf(std::string_view code) {
  for (Kind k : {Kind::Down, Kind::Move, Kind::Up, Kind::Cancel, Kind::CancelAll, Kind::KeyDown, Kind::KeyUp, Kind::Pickup,
                 Kind::Error, Kind::Focus, Kind::Screen, Kind::Authoring})
    if (code == Code(k)) return k;
  return std::nullopt;
}

void AppendEvent(std::string& out, int offset, const InputEvent& e) {
  if (!out.empty()) out += ',';
  out += '[';
  out += std::to_string(offset);
  out += ",\"";
  out += Code(e.kind);
  out += '"';
  auto position = [&] {
    out += ',';
    AppendFloat(out, e.position.x);
    out += ',';
    AppendFloat(out, e.position.y);
  };
  switch (e.kind) {
    case Kind::Down:
    case Kind::Move:
      out += ',' + std::to_string(e.source);
      position();
      break;
    case Kind::Up:
      out += ',' + std::to_string(e.source);
      if (e.hasPosition) position();
      break;
    case Kind::Cancel: out += ',' + std::to_string(e.source); break;
    case Kind::CancelAll: break;
    case Kind::KeyDown:
    case Kind::KeyUp:
      out += ',';
      AppendString(out, engine::KeyName(e.key));
      break;
    case Kind::Pickup:
    case Kind::Error:
      out += ',';
      AppendString(out, e.text);
      break;
    case Kind::Focus:
    case Kind::Authoring: out += e.on ? ",true" : ",false"; break;
    case Kind::Screen: position(); break;
  }
  out += ']';
}

}  // namespace

float FrameSeconds(std::int64_t ticks) { return static_cast<float>(static_cast<double>(ticks) / 1.0e4); }

SessionStart CaptureStart(const Options& options) {
  SessionStart s;
  s.build = BuildVersion();
  s.window = !options.headless;
  s.scene = options.scene;
  s.autopilot = options.autopilot;
  s.steer = options.steer;
  s.levels = options.levels;
  s.fps = options.fps;
  s.seed = engine::Random::Seed();
  for (const char* key : kSettings) s.settings.emplace_back(key, engine::Store::GetInt(key));
  s.screen = {static_cast<float>(options.width), static_cast<float>(options.height)};
  s.authoring = options.authoring;
  return s;
}

void CaptureDevice(SessionStart& start) {
  const engine::DeviceInfo& info = engine::DeviceServices::GetInfo();
  start.quality = info.QualityLevel();
  start.qualityPinned = info.QualityPinned();
  start.systemMB = info.SystemMemoryMB();
  start.graphicsMB = info.GraphicsMemoryMB();
}

// ---------------------------------------------------------------- writing

SessionRecorder::~SessionRecorder() { Close(); }

void SessionRecorder::Close() {
  if (engine::InputRecording::Recorder() == this) engine::InputRecording::SetRecorder(nullptr);
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

bool SessionRecorder::Open(const std::string& path, const SessionStart& start, const engine::Engine& engine,
                           std::string& error) {
  Close();
  file_ = std::fopen(path.c_str(), "wbx");  // never over another file
  if (!file_ && errno == EEXIST) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) file_ = std::fopen(path.c_str(), "wb");
  }
  if (!file_) {
    error = "cannot write the recording " + path + ": " + std::strerror(errno);
    return false;
  }
  path_ = path;
  engine_ = &engine;
  json settings = json::object();
  for (const auto& [key, value] : start.settings) settings[key] = value;
  const json header = {{"format", kFormat},
                       {"build", start.build},
                       {"options",
                        {{"window", start.window},
                         {"scene", start.scene},
                         {"autopilot", start.autopilot},
                         {"steer", start.steer},
                         {"levels", start.levels},
                         {"fps", start.fps}}},
                       {"seed", start.seed},
                       {"quality", start.quality},
                       {"qualityPinned", start.qualityPinned},
                       {"device", {{"systemMB", start.systemMB}, {"graphicsMB", start.graphicsMB}}},
                       {"settings", settings},
                       {"screen", {start.screen.x, start.screen.y}},
                       {"authoring", start.authoring}};
  std::string body = header.dump(-1, ' ', false, json::error_handler_t::replace);
  body.pop_back();  // the closing brace comes after the check
  WriteLine(std::move(body));
  if (!file_) {
    error = "cannot write the recording " + path;
    return false;
  }
  engine::InputRecording::SetRecorder(this);
  return true;
}

void SessionRecorder::WriteLine(std::string body) {
  if (!file_) return;
  check_ = Digest(check_, body);
  body += kCheckKey;
  body += Hex(check_);
  body += "\"}\n";
  if (std::fwrite(body.data(), 1, body.size(), file_) != body.size() || std::fflush(file_) != 0) {
    engine::Log::Warning("The recording " + path_ + " could not be written on; it ends here");
    Close();
  }
}

void SessionRecorder::FrameStarts(float unscaledSeconds) {
  if (started_) CloseFrame();
  started_ = true;
  seconds_ = unscaledSeconds;
}

void SessionRecorder::Event(const InputEvent& event) {
  // Moves of one finger in a row leave only the last one's mark: keep that one alone.
  if (event.kind == Kind::Move && !events_.empty() && events_.back().kind == Kind::Move &&
      events_.back().source == event.source) {
    events_.back().position = event.position;
    return;
  }
  events_.push_back(event);
}

void SessionRecorder::CloseFrame() {
  const int offset = static_cast<int>(lengths_.size());
  lengths_.push_back(seconds_);
  for (const InputEvent& e : events_) AppendEvent(input_, offset, e);
  events_.clear();
  if (static_cast<int>(lengths_.size()) >= kFramesPerLine) WriteFrames();
}

void SessionRecorder::WriteFrames() {
  if (lengths_.empty()) return;
  std::string body = "{\"frame\":" + std::to_string(nextFrame_) + ",\"n\":" + std::to_string(lengths_.size()) + ",\"dt\":";
  const bool same = std::all_of(lengths_.begin(), lengths_.end(), [&](float s) { return s == lengths_.front(); });
  if (same) {
    AppendLength(body, lengths_.front());
  } else {
    body += '[';
    for (std::size_t i = 0; i < lengths_.size(); ++i) {
      if (i) body += ',';
      AppendLength(body, lengths_[i]);
    }
    body += ']';
  }
  if (!input_.empty()) body += ",\"in\":[" + input_ + "]";
  if (!realStartWritten_ && engine_ && engine_->RealTimeStart()) {
    body += ",\"realStart\":";
    AppendDouble(body, *engine_->RealTimeStart());
  }
  realStartWritten_ = true;
  nextFrame_ += lengths_.size();
  lengths_.clear();
  input_.clear();
  WriteLine(std::move(body));
}

void SessionRecorder::Finish(std::uint64_t frames, bool bySignal) {
  if (!file_) return;
  if (started_) CloseFrame();
  started_ = false;
  WriteFrames();
  WriteLine("{\"end\":{\"frames\":" + std::to_string(frames) + ",\"signal\":" + (bySignal ? "true" : "false") + "}");
  Close();
}

// ---------------------------------------------------------------- reading

namespace {

// Reads one line's fields into `out`; an empty string when they are sound, else what is wrong.
struct LineReader {
  Recording& out;
  std::uint64_t expectedFrame = 1;

  static bool Number(const json& j) { return j.is_number(); }

  std::string Header(const json& h) {
    if (!h.is_object() || h.value("format", "") != kFormat) return "not a recording of this game";
    SessionStart& s = out.start;
    if (!h.contains("build") || !h["build"].is_string()) return "no build version";
    s.build = h["build"].get<std::string>();
    if (s.build != BuildVersion())
      return "recorded by another build (" + s.build + "; this one is " + BuildVersion() + "), so it cannot be replayed here";
    const json& o = h.value("options", json::object());
    try {
      s.window = o.at("window").get<bool>();
      s.scene = o.at("scene").get<std::string>();
      s.autopilot = o.at("autopilot").get<bool>();
      s.steer = o.at("steer").get<bool>();
      s.levels = o.at("levels").get<int>();
      s.fps = o.at("fps").get<bool>();
      s.seed = h.at("seed").get<std::uint32_t>();
      s.quality = h.at("quality").get<int>();
      s.qualityPinned = h.at("qualityPinned").get<bool>();
      s.systemMB = h.at("device").at("systemMB").get<int>();
      s.graphicsMB = h.at("device").at("graphicsMB").get<int>();
      for (const auto& [key, value] : h.at("settings").items()) s.settings.emplace_back(key, value.get<int>());
      s.screen = {h.at("screen").at(0).get<float>(), h.at("screen").at(1).get<float>()};
      s.authoring = h.at("authoring").get<bool>();
    } catch (const json::exception& e) {
      return std::string("the first line lacks a field or has one of the wrong kind (") + e.what() + ")";
    }
    if (s.quality < 0 || s.quality > 4) return "the quality is not 0 to 4";
    if (s.levels < 0) return "the level count is negative";
    if (!(s.screen.x >= 1.0f && s.screen.y >= 1.0f && s.screen.x <= 16384.0f && s.screen.y <= 16384.0f))
      return "the screen size is not 1 to 16384 pixels";
    return {};
  }

  static std::optional<float> Length(const json& j) {
    if (j.is_number_unsigned()) return FrameSeconds(static_cast<std::int64_t>(std::min<std::uint64_t>(j.get<std::uint64_t>(), 1ull << 52)));
    if (j.is_number_float()) return static_cast<float>(j.get<double>());
    return std::nullopt;
  }

  static std::optional<float> Real(const json& j) {
    if (j.is_null()) return std::nanf("");
    if (j.is_number()) return static_cast<float>(j.get<double>());
    return std::nullopt;
  }

  std::string Event(const json& a, int frames, int& lastOffset, std::vector<RecordedFrame>& into) {
    if (!a.is_array() || a.size() < 2 || !a[0].is_number_integer() || !a[1].is_string()) return "an input entry is not [frame, what, ...]";
    const int offset = a[0].get<int>();
    if (offset < lastOffset || offset >= frames) return "an input entry's frame is out of order or outside the line";
    lastOffset = offset;
    const auto kind = KindOf(a[1].get<std::string>());
    if (!kind) return "an input entry has an unknown kind '" + a[1].get<std::string>() + "'";
    InputEvent e;
    e.kind = *kind;
    auto sized = [&](std::size_t n) { return a.size() == n; };
    auto source = [&]() {
      if (!a[2].is_number_integer()) return false;
      const auto v = a[2].get<std::int64_t>();
      if (v < engine::InputRecording::kMouseSource || v > kMaxSource) return false;
      e.source = static_cast<int>(v);
      return true;
    };
    auto position = [&](std::size_t at) {
      const auto x = Real(a[at]), y = Real(a[at + 1]);
      if (!x || !y) return false;
      e.position = {*x, *y};
      e.hasPosition = true;
      return true;
    };
    bool ok = false;
    switch (e.kind) {
      case Kind::Down:
      case Kind::Move: ok = sized(5) && source() && position(3); break;
      case Kind::Up: ok = (sized(3) && source()) || (sized(5) && source() && position(3)); break;
      case Kind::Cancel: ok = sized(3) && source(); break;
      case Kind::CancelAll: ok = sized(2); break;
      case Kind::KeyDown:
      case Kind::KeyUp:
        if (sized(3) && a[2].is_string())
          if (const auto key = engine::KeyFromName(a[2].get<std::string>())) {
            e.key = *key;
            ok = true;
          }
        break;
      case Kind::Pickup:
      case Kind::Error:
        ok = sized(3) && a[2].is_string();
        if (ok) e.text = a[2].get<std::string>();
        break;
      case Kind::Focus:
      case Kind::Authoring:
        ok = sized(3) && a[2].is_boolean();
        if (ok) e.on = a[2].get<bool>();
        break;
      case Kind::Screen: ok = sized(4) && position(2) && e.position.x >= 1.0f && e.position.y >= 1.0f; break;
    }
    if (!ok) return "the input entry " + a.dump(-1, ' ', false, json::error_handler_t::replace) + " is not sound";
    into[static_cast<std::size_t>(offset)].events.push_back(std::move(e));
    return {};
  }

  std::string Frames(const json& l) {
    if (!l.contains("frame") || !l["frame"].is_number_unsigned() || !l.contains("n") || !l["n"].is_number_unsigned() ||
        !l.contains("dt"))
      return "a line of frames lacks \"frame\", \"n\" or \"dt\"";
    if (l["frame"].get<std::uint64_t>() != expectedFrame) return "its frames do not follow on from the line before";
    const auto n = l["n"].get<std::uint64_t>();
    if (n < 1 || n > 100000) return "\"n\" is not 1 to 100000";
    const int frames = static_cast<int>(n);
    std::vector<RecordedFrame> got(n);
    const json& dt = l["dt"];
    if (dt.is_array()) {
      if (dt.size() != n) return "\"dt\" does not hold \"n\" lengths";
      for (std::size_t i = 0; i < n; ++i) {
        const auto s = Length(dt[i]);
        if (!s || !(*s >= 0.0f)) return "a frame length is not a number of 0 or more";
        got[i].seconds = *s;
      }
    } else {
      const auto s = Length(dt);
      if (!s || !(*s >= 0.0f)) return "a frame length is not a number of 0 or more";
      for (auto& f : got) f.seconds = *s;
    }
    if (l.contains("in")) {
      if (!l["in"].is_array()) return "\"in\" is not a list";
      int lastOffset = 0;
      for (const json& a : l["in"])
        if (std::string why = Event(a, frames, lastOffset, got); !why.empty()) return why;
    }
    if (l.contains("realStart")) {
      if (expectedFrame != 1 || !l["realStart"].is_number()) return "\"realStart\" belongs to the first frames, as a number";
      out.realStart = l["realStart"].get<double>();
    }
    expectedFrame += n;
    for (auto& f : got) out.frames.push_back(std::move(f));
    return {};
  }

  std::string End(const json& l) {
    const json& e = l["end"];
    if (!e.is_object() || !e.contains("frames") || !e["frames"].is_number_unsigned() || !e.contains("signal") ||
        !e["signal"].is_boolean())
      return "the end line is not {\"frames\": N, \"signal\": bool}";
    if (e["frames"].get<std::uint64_t>() != out.frames.size()) return "the end line counts other frames than the lines before";
    out.ended = true;
    out.bySignal = e["signal"].get<bool>();
    return {};
  }
};

}  // namespace

std::optional<Recording> ReadRecording(const std::string& path, std::string& error) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    error = "the recording " + path + " is a folder";
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read the recording " + path + ": " + std::strerror(errno);
    return std::nullopt;
  }
  Recording out;
  LineReader reader{out};
  std::uint64_t check = 0;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (in.eof()) {  // no newline after it: the session was cut off inside this line
      out.cut = true;
      break;
    }
    auto fail = [&](const std::string& why) {
      error = "the recording " + path + " is refused at line " + std::to_string(number) + ": " + why;
      return std::nullopt;
    };
    if (out.ended) return fail("it goes on after its end line");
    if (line.size() > kMaxLineBytes) return fail("the line is longer than a recording writes");
    const std::size_t at = line.rfind(kCheckKey);
    const std::size_t tail = std::strlen(kCheckKey) + kCheckLength + 2;
    if (at == std::string::npos || at + tail != line.size() || line.compare(line.size() - 2, 2, "\"}") != 0)
      return fail("it has no check at its end, so it is damaged");
    const std::string_view body(line.data(), at);
    check = Digest(check, body);
    if (line.compare(at + std::strlen(kCheckKey), kCheckLength, Hex(check)) != 0)
      return fail("its check does not match: the line was changed, damaged, moved or one before it is missing");
    const json j = json::parse(std::string(body) + "}", nullptr, false);
    if (j.is_discarded() || !j.is_object()) return fail("it is not a JSON object");
    std::string why;
    if (number == 1) why = reader.Header(j);
    else if (j.contains("end")) why = reader.End(j);
    else why = reader.Frames(j);
    if (!why.empty()) return fail(why);
  }
  if (number == 0 || (number == 1 && out.cut)) {
    error = "the recording " + path + " has no whole first line";
    return std::nullopt;
  }
  return out;
}

// ---------------------------------------------------------------- the window's own recordings

std::optional<std::string> NewSessionRecording(const std::string& folder, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    error = "cannot make " + folder + ": " + ec.message();
    return std::nullopt;
  }
  std::vector<fs::path> old;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("session-") && name.ends_with(".jsonl") && entry.is_regular_file(ec)) old.push_back(entry.path());
  }
  std::sort(old.begin(), old.end());  // the names start with the time, so oldest first
  for (std::size_t i = 0; i + kSessionRecordingsKept <= old.size(); ++i) fs::remove(old[i], ec);
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  return (fs::path(folder) / ("session-" + std::string(stamp) + "-" + std::to_string(getpid()) + ".jsonl")).string();
}

}  // namespace app
