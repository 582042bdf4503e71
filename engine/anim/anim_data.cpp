/*
 * Turns JSON text into animation controllers and clips, and answers the time and value lookups
 * needed to play them. A lookup by key goes through Load, which returns the cached result or reads
 * the file and hands its text to ParseText; the Parse functions start from text and skip that
 * cache. The readers walk the document with one Reader, whose Fail throws; ParseText catches this,
 * logs it and returns null, so callers get a fully checked object or none. The sampling code at
 * the end relies on what the readers enforce, such as key times that strictly rise.
 */
#include "engine/anim/anim_data.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/runtime/content.h"
#include "engine/runtime/log.h"
#include "engine/serialize/codec.h"
#include "engine/serialize/json_file.h"

namespace engine {
namespace {

using Json = nlohmann::json;
// Applies twice: as the limit when a file is read and again in ParseText, which also covers text
// passed in directly. 4u << 20 is 4,194,304 bytes.
constexpr std::size_t kMaxFileBytes = 4u << 20;

// Thrown by Reader::Fail and caught in ParseText, so it does not leave this file.
struct ReadError {
  std::string message;
};

// Walks a JSON document keeping the path for messages: "states[2].clip".
class Reader {
 public:
  explicit Reader(std::string source) : source_(std::move(source)) {}

  // Builds the message before the throw unwinds the Scopes, so the path still names the exact
  // place. Being noreturn, it lets the code after a failed check assume that the check held.
  [[noreturn]] void Fail(const std::string& expected) const {
    throw ReadError{"Animation " + source_ + " at " + (path_.empty() ? std::string("the top") : path_) +
                    ": expected " + expected};
  }
  // Adds one segment to the path for as long as it lives. The destructor cuts the path back to its
  // earlier length, so Scopes must end in the reverse of the order they began, as block scoping
  // ensures. A segment must not be empty, because its first character decides whether a dot goes
  // before it.
  struct Scope {
    Scope(Reader& r, const std::string& segment) : reader(r), size(r.path_.size()) {
      r.path_ += (segment.front() == '[' || r.path_.empty()) ? segment : "." + segment;
    }
    ~Scope() { reader.path_.resize(size); }
    Reader& reader;
    std::size_t size;
  };

  float Number(const Json& j, const char* what = "a number") const {
    // The bound lies just under the largest float (about 3.4e38), so the narrowing below cannot
    // overflow; 1e39 is refused although it is a valid double.
    if (!j.is_number() || !std::isfinite(j.get<double>()) || std::fabs(j.get<double>()) > 3.0e38) Fail(what);
    return static_cast<float>(j.get<double>());
  }
  const std::string& Source() const { return source_; }

 private:
  std::string source_;
  std::string path_;
};

// Refuses unknown names, so that a misspelt optional field such as "lenght" is reported and not
// silently ignored.
void OnlyFields(Reader& r, const Json& j, std::initializer_list<std::string_view> allowed) {
  for (const auto& item : j.items())
    if (std::find(allowed.begin(), allowed.end(), item.key()) == allowed.end()) r.Fail("no field \"" + item.key() + "\"");
}

// Gives the position in a four-number value, or -1 for an unknown letter. Position and colour
// letters share slots: y and g are both 1.
int ChannelIndex(std::string_view c) {
  if (c == "x" || c == "r") return 0;
  if (c == "y" || c == "g") return 1;
  if (c == "z" || c == "b") return 2;
  if (c == "a") return 3;
  return -1;
}

// Splits the text at its dots and fills in the track's property, names and channel.
// "localPosition.y" gives LocalPosition with channel 1; "Lamp.color.b" gives type Lamp, field
// color, channel 2. Without a channel part t.channel is left as it was, and ReadTrack takes a
// negative one to mean the whole property.
void ReadProperty(Reader& r, const std::string& text, AnimTrack& t) {
  std::vector<std::string> parts;
  std::stringstream ss(text);
  for (std::string part; std::getline(ss, part, '.');) parts.push_back(part);
  // The trailing dot needs its own test: getline yields no empty last part, so "localScale." would
  // otherwise pass as "localScale".
  if (text.empty() || text.back() == '.' || parts.empty() || parts.size() > 3 ||
      std::any_of(parts.begin(), parts.end(), [](auto& p) { return p.empty(); }))
    r.Fail("a property: localPosition, localEulerAngles or localScale (optionally .x, .y or .z), or Type.field");
  t.label = text;
  const std::string& head = parts[0];
  // Index of the part that may name a channel: 1 after a transform property, 2 after Type.field.
  std::size_t channelAt = 1;
  if (head == "localPosition") t.property = AnimTrack::Property::LocalPosition;
  else if (head == "localEulerAngles" || head == "localRotation") t.property = AnimTrack::Property::LocalEulerAngles;
  else if (head == "localScale") t.property = AnimTrack::Property::LocalScale;
  else {
    if (parts.size() < 2) r.Fail("a transform property or \"Type.field\" naming a registered component field");
    t.property = AnimTrack::Property::Field;
    t.typeName = head;
    t.fieldName = parts[1];
    channelAt = 2;
  }
  // Catches "localScale.x.y", whose three parts pass the first count but leave two after the
  // property.
  if (parts.size() > channelAt + 1) r.Fail("at most one channel after the property");
  if (parts.size() == channelAt + 1) {
    t.channel = ChannelIndex(parts[channelAt]);
    const bool transform = t.property != AnimTrack::Property::Field;
    if (t.channel < 0 || (transform && t.channel > 2))
      r.Fail(transform ? "a channel x, y or z" : "a channel x, y, z or r, g, b, a");
  }
}

// Reads one key's value into four slots; those not given keep 0, 0, 0, 1, so [r, g, b] gets a
// fourth component of 1. A width of 0 means no key has been read yet: the first key sets it and
// later keys must match it.
std::array<float, 4> ReadValue(Reader& r, const Json& j, int& width) {
  std::array<float, 4> v{0, 0, 0, 1};
  int w = 0;
  if (j.is_number()) {
    v[0] = r.Number(j);
    w = 1;
  } else if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
    for (std::size_t i = 0; i < j.size(); ++i) {
      Reader::Scope s(r, IndexSegment(i));
      v[i] = r.Number(j[i]);
    }
    w = static_cast<int>(j.size());
  } else {
    r.Fail("a key value: a number, [x, y, z] or [r, g, b, a]");
  }
  if (width == 0) width = w;
  else if (w != width) r.Fail("a value of the same shape as the track's first key");
  return v;
}

AnimTrack ReadTrack(Reader& r, const Json& j) {
  if (!j.is_object()) r.Fail("a track object {\"property\": ..., \"keys\": [...]}");
  OnlyFields(r, j, {"target", "property", "keys"});
  AnimTrack t;
  if (j.contains("target")) {
    Reader::Scope s(r, "target");
    if (!j["target"].is_string()) r.Fail("an object path (string)");
    t.target = j["target"].get<std::string>();
  }
  {
    Reader::Scope s(r, "property");
    if (!j.contains("property") || !j["property"].is_string()) r.Fail("a property name (string)");
    ReadProperty(r, j["property"].get<std::string>(), t);
  }
  Reader::Scope s(r, "keys");
  if (!j.contains("keys") || !j["keys"].is_array() || j["keys"].empty()) r.Fail("a list of one or more [time, value] keys");
  int width = 0;
  for (std::size_t i = 0; i < j["keys"].size(); ++i) {
    Reader::Scope k(r, IndexSegment(i));
    const Json& key = j["keys"][i];
    if (!key.is_array() || key.size() != 2) r.Fail("a key [time, value]");
    const float time = r.Number(key[0], "a time in seconds");
    // Strictly rising times keep Sample from dividing by zero: keys at 0, 0.5 and 0.5 are refused
    // at the third.
    if (time < 0.0f || (!t.times.empty() && time <= t.times.back())) r.Fail("a time after the previous key's, 0 or more");
    t.times.push_back(time);
    t.values.push_back(ReadValue(r, key[1], width));
  }
  t.width = width;
  const bool transform = t.property != AnimTrack::Property::Field;
  // These checks wait for the keys because the shape is known only from them. A whole-field track
  // may have any of the accepted shapes here, as the field's own type is not looked up.
  if (t.channel >= 0 && width != 1) r.Fail("numbers as the values of a one-channel track");
  if (transform && t.channel < 0 && width != 3) r.Fail("[x, y, z] values for " + t.label);
  return t;
}

std::shared_ptr<AnimClip> ReadClip(Reader& r, const Json& j, std::string name) {
  if (!j.is_object()) r.Fail("a clip object {\"tracks\": [...]}");
  OnlyFields(r, j, {"length", "loop", "tracks"});
  auto clip = std::make_shared<AnimClip>();
  clip->name = std::move(name);
  if (j.contains("loop")) {
    Reader::Scope s(r, "loop");
    if (!j["loop"].is_boolean()) r.Fail("true or false");
    clip->loop = j["loop"].get<bool>();
  }
  {
    Reader::Scope s(r, "tracks");
    if (!j.contains("tracks") || !j["tracks"].is_array()) r.Fail("a list of tracks");
    for (std::size_t i = 0; i < j["tracks"].size(); ++i) {
      Reader::Scope t(r, IndexSegment(i));
      clip->tracks.push_back(ReadTrack(r, j["tracks"][i]));
    }
  }
  // By default a clip lasts until the latest last key of its tracks: tracks ending at 1.0 and 2.5
  // give 2.5. back() is valid because ReadTrack refuses a track without keys.
  for (const auto& t : clip->tracks) clip->length = std::max(clip->length, t.times.back());
  if (j.contains("length")) {
    Reader::Scope s(r, "length");
    const float length = r.Number(j["length"], "a length in seconds");
    if (length < 0.0f) r.Fail("a length of 0 seconds or more");
    // A given length replaces the computed one, even when shorter; LocalTime then never returns a
    // time beyond it, so later keys are not reached through it.
    clip->length = length;
  }
  return clip;
}

// States are read first, whatever their order in the JSON, because the initial state and the
// transitions are stored as indices into that list.
std::shared_ptr<AnimController> ReadController(Reader& r, const Json& j, std::string name) {
  if (!j.is_object()) r.Fail("a controller object {\"states\": [...], \"transitions\": [...]}");
  OnlyFields(r, j, {"initial", "states", "transitions"});
  auto c = std::make_shared<AnimController>();
  c->name = std::move(name);
  {
    Reader::Scope s(r, "states");
    if (!j.contains("states") || !j["states"].is_array() || j["states"].empty()) r.Fail("a list of one or more states");
    for (std::size_t i = 0; i < j["states"].size(); ++i) {
      Reader::Scope st(r, IndexSegment(i));
      const Json& js = j["states"][i];
      if (!js.is_object()) r.Fail("a state object {\"name\": ...}");
      OnlyFields(r, js, {"name", "clip", "speed"});
      AnimState state;
      {
        Reader::Scope n(r, "name");
        if (!js.contains("name") || !js["name"].is_string() || js["name"].get<std::string>().empty())
          r.Fail("a state name (string)");
        state.name = js["name"].get<std::string>();
        if (state.name == "*") r.Fail("a state name other than \"*\", which means any state");
        // The state joins the list only at the end of the loop body, so this search sees just the
        // earlier ones.
        if (c->FindState(state.name) >= 0) r.Fail("a state name not used before");
      }
      if (js.contains("clip")) {
        Reader::Scope cl(r, "clip");
        const Json& jc = js["clip"];
        if (jc.is_string()) {
          const std::string key = jc.get<std::string>();
          if (!AnimLibrary::IsValidKey(key)) r.Fail("a clip key: a plain name under content/anim/clips");
          // A string shares the library's cached clip, while an inline object becomes a clip of
          // this controller, named "controller/state". An absent or null clip is accepted. If the
          // shared clip cannot be loaded, the whole controller fails.
          state.clip = AnimLibrary::Clip(key);
          if (!state.clip) r.Fail("a clip key naming a readable clip (its error is above)");
        } else if (!jc.is_null()) {
          state.clip = ReadClip(r, jc, c->name + "/" + state.name);
        }
      }
      if (js.contains("speed")) {
        Reader::Scope sp(r, "speed");
        state.speed = r.Number(js["speed"], "a speed factor");
      }
      c->states.push_back(std::move(state));
    }
  }
  if (j.contains("initial")) {
    Reader::Scope s(r, "initial");
    // The index is stored and tested in one step; -1 means no state has that name.
    if (!j["initial"].is_string() || (c->initial = c->FindState(j["initial"].get<std::string>())) < 0)
      r.Fail("the name of one of the states");
  }
  if (j.contains("transitions")) {
    Reader::Scope s(r, "transitions");
    if (!j["transitions"].is_array()) r.Fail("a list of transitions");
    for (std::size_t i = 0; i < j["transitions"].size(); ++i) {
      Reader::Scope tr(r, IndexSegment(i));
      const Json& jt = j["transitions"][i];
      if (!jt.is_object()) r.Fail("a transition object {\"from\": ..., \"to\": ..., \"trigger\": ...}");
      OnlyFields(r, jt, {"from", "to", "trigger", "exitTime"});
      AnimTransition t;
      // Resolves a state name to its index. Only "from" may be "*", stored as -1; for "to" the
      // search finds nothing, since no state can bear that name, and fails.
      auto state = [&](const char* field, bool allowAny) {
        Reader::Scope f(r, field);
        if (!jt.contains(field) || !jt[field].is_string()) r.Fail("a state name (string)");
        const std::string n = jt[field].get<std::string>();
        if (allowAny && n == "*") return -1;
        const int index = c->FindState(n);
        if (index < 0) r.Fail(std::string("the name of one of the states") + (allowAny ? " or \"*\"" : ""));
        return index;
      };
      t.from = state("from", true);
      t.to = state("to", false);
      // Equal answers mean both fields are present or neither is, and both cases are refused.
      if (jt.contains("trigger") == jt.contains("exitTime")) r.Fail("exactly one of \"trigger\" and \"exitTime\"");
      if (jt.contains("trigger")) {
        Reader::Scope f(r, "trigger");
        if (!jt["trigger"].is_string() || jt["trigger"].get<std::string>().empty()) r.Fail("a trigger name (string)");
        t.trigger = jt["trigger"].get<std::string>();
      } else {
        Reader::Scope f(r, "exitTime");
        t.exitTime = r.Number(jt["exitTime"], "a fraction of the clip's length");
        // There is no upper limit, so a fraction above 1, such as 1.5, is accepted.
        if (t.exitTime < 0.0f) r.Fail("an exit time of 0 or more");
        if (t.from < 0) r.Fail("a state to leave, not \"*\", for an exit-time transition");
      }
      c->transitions.push_back(std::move(t));
    }
  }
  return c;
}

// Runs one reader over the text and turns each reported failure into one logged error and a null
// result. The size test sits inside the try so that its Fail is caught too.
template <class T, class F>
std::shared_ptr<const T> ParseText(std::string_view text, const std::string& source, F&& read) {
  Reader r(source);
  try {
    if (text.size() > kMaxFileBytes) r.Fail("a file of at most 4 MB");
    Json j;
    std::string error;
    if (!ParseJson(text, "Animation " + source, j, error)) {
      Log::Error(error);
      return nullptr;
    }
    return read(r, j);
  } catch (const ReadError& e) {
    Log::Error(e.message);
  }
  return nullptr;
}



// std::less<> lets find take a string_view without building a string. Null entries stand for keys
// that failed.
struct Cache {
  std::map<std::string, std::shared_ptr<const AnimController>, std::less<>> controllers;
  std::map<std::string, std::shared_ptr<const AnimClip>, std::less<>> clips;
};
Cache& C() {
  static Cache cache;
  return cache;
}

// Looks the key up and, on a miss, reads and parses the file, then stores the outcome. A
// controller's read may call this again for its clips, which go into the other map. A stored null
// is returned as it is, so a corrected file is not read again until Clear.
template <class T, class Map, class F>
std::shared_ptr<const T> Load(Map& map, std::string_view key, const char* folder, F&& read) {
  if (auto it = map.find(key); it != map.end()) return it->second;
  std::shared_ptr<const T> result;
  const std::string relative = std::string(folder) + std::string(key) + ".json";
  // The key is checked before the path is resolved. "bull/run" in the clips folder becomes
  // "anim/clips/bull/run.json".
  const auto path = AnimLibrary::IsValidKey(key) ? SafeContentPath(relative) : std::nullopt;
  if (!path) {
    Log::Error("Animation key '" + std::string(key) + "' is not a plain name under content/" + folder);
  } else if (auto text = ReadTextFile(*path, kMaxFileBytes)) {
    result = ParseText<T>(*text, "content/" + relative, [&](Reader& r, const Json& j) { return read(r, j, std::string(key)); });
  } else {
    Log::Error("Animation content/" + relative + ": cannot be read");
  }
  map.emplace(std::string(key), result);  // failures too: one error line per key
  return result;
}

}  // namespace

// Blends linearly between the two keys around the time and holds the first or last value outside
// them. Angles are blended as plain numbers: halfway from 350 to 10 is 180, not 0.
std::array<float, 4> AnimTrack::Sample(float time) const {
  if (times.empty()) return {0, 0, 0, 1};
  if (time <= times.front()) return values.front();
  if (time >= times.back()) return values.back();
  // The two returns above leave a time strictly inside the range, so next is at least 1 and a
  // valid index. With times 0, 1, 3 and time 1.5, next is 2, prev is 1 and f is 0.25.
  const auto next = static_cast<std::size_t>(std::upper_bound(times.begin(), times.end(), time) - times.begin());
  const std::size_t prev = next - 1;
  const float f = (time - times[prev]) / (times[next] - times[prev]);
  std::array<float, 4> out{};
  for (std::size_t i = 0; i < 4; ++i) out[i] = values[prev][i] + (values[next][i] - values[prev][i]) * f;
  return out;
}

// Maps elapsed seconds to a time within the clip. Zero length returns early, as fmod by zero gives
// NaN. For a looping clip of 2 s, 4.5 gives 0.5, and -0.5 gives 1.5 since fmod keeps the sign;
// exactly 2 wraps to 0, whereas a clip that does not loop stays at 2.
float AnimClip::LocalTime(float seconds) const {
  if (length <= 0.0f) return 0.0f;
  if (loop) {
    const float t = std::fmod(seconds, length);
    return t < 0.0f ? t + length : t;
  }
  return std::clamp(seconds, 0.0f, length);
}

int AnimController::FindState(std::string_view stateName) const {
  for (std::size_t i = 0; i < states.size(); ++i)
    if (states[i].name == stateName) return static_cast<int>(i);
  return -1;
}

std::shared_ptr<const AnimController> AnimLibrary::Controller(std::string_view key) {
  return Load<AnimController>(C().controllers, key, "anim/",
                              [](Reader& r, const Json& j, std::string name) { return ReadController(r, j, std::move(name)); });
}

std::shared_ptr<const AnimClip> AnimLibrary::Clip(std::string_view key) {
  return Load<AnimClip>(C().clips, key, "anim/clips/",
                        [](Reader& r, const Json& j, std::string name) { return ReadClip(r, j, std::move(name)); });
}

// Each call builds a new object, and sourceName serves both as its name and in error messages.
// Clips named by key inside the text still come from the cache.
std::shared_ptr<const AnimController> AnimLibrary::ParseController(std::string_view json, std::string_view sourceName) {
  return ParseText<AnimController>(json, std::string(sourceName),
                                   [&](Reader& r, const Json& j) { return ReadController(r, j, std::string(sourceName)); });
}

std::shared_ptr<const AnimClip> AnimLibrary::ParseClip(std::string_view json, std::string_view sourceName) {
  return ParseText<AnimClip>(json, std::string(sourceName),
                             [&](Reader& r, const Json& j) { return ReadClip(r, j, std::string(sourceName)); });
}

// Accepts letters, digits, "_" and "-" in parts divided by single slashes. Dots are refused, so a
// key cannot hold ".." or its own file extension.
bool AnimLibrary::IsValidKey(std::string_view key) {
  if (key.empty() || key.size() > 200 || key.front() == '/' || key.back() == '/') return false;
  char previous = '/';
  for (char c : key) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!plain && c != '/') return false;
    if (c == '/' && previous == '/') return false;
    previous = c;
  }
  return true;
}

// Objects already handed out live on through their shared pointers. Later lookups read the files
// again, including those that failed before.
void AnimLibrary::Clear() { C() = Cache{}; }

}  // namespace engine
