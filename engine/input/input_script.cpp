#include "engine/input/input_script.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace engine {
namespace {

using Json = nlohmann::json;

// Thrown inside the parser only; carries what was expected at the current line.
struct Expected {
  std::string what;
};

glm::vec2 ReadPixel(const Json& j, const char* field) {
  if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number())
    throw Expected{std::string("\"") + field + "\" as a pixel position [x, y]"};
  const double x = j[0].get<double>(), y = j[1].get<double>();
  // The limit also keeps whole pixels exact when narrowed to float, which holds every integer up
  // to 16,777,216.
  if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e7 || std::fabs(y) > 1e7)
    throw Expected{std::string("\"") + field + "\" with finite pixel coordinates"};
  return {static_cast<float>(x), static_cast<float>(y)};
}

Key ReadKey(const Json& j, const char* field) {
  if (j.is_string())
    if (auto key = KeyFromName(j.get<std::string>())) return *key;
  throw Expected{std::string("\"") + field +
                 "\" naming a key: Space, Escape, F1, F2, F3, Left, Right, Up, Down, A, D, W, S, H, Enter, C, L or P"};
}

InputAction ReadAction(const Json& j) {
  static constexpr const char* kActions[] = {"down",  "move",    "up",    "cancel", "drag", "tap",
                                             "press", "keyDown", "keyUp", "pickup", "focus"};
  const char* name = nullptr;
  for (const char* a : kActions)
    if (j.contains(a)) {
      if (name) throw Expected{std::string("one action, not both \"") + name + "\" and \"" + a + "\""};
      name = a;
    }
  if (!name) throw Expected{"an action: down, move, up, cancel, drag, tap, press, keyDown, keyUp, pickup or focus"};
  for (const auto& item : j.items()) {
    const std::string& k = item.key();
    if (k != name && k != "frame" && k != "time" && k != "finger") throw Expected{"no field \"" + k + "\""};
  }

  InputAction a;
  if (j.contains("finger")) {
    const Json& f = j["finger"];
    if (!f.is_number_integer() || f.get<std::int64_t>() < 0 || f.get<std::int64_t>() > kMaxScriptFinger)
      throw Expected{"\"finger\" as a whole number from 0 to " + std::to_string(kMaxScriptFinger)};
    a.finger = f.get<int>();
  }
  const Json& v = j[name];
  const std::string_view n = name;
  if (n == "down") {
    a.kind = InputAction::Kind::Down;
    a.position = ReadPixel(v, name);
  } else if (n == "move") {
    a.kind = InputAction::Kind::Move;
    a.position = ReadPixel(v, name);
  } else if (n == "up") {
    a.kind = InputAction::Kind::Up;
    if (!(v.is_boolean() && v.get<bool>())) {
      a.position = ReadPixel(v, name);
      a.hasPosition = true;
    }
  } else if (n == "cancel") {
    if (!(v.is_boolean() && v.get<bool>())) throw Expected{"\"cancel\": true"};
    a.kind = InputAction::Kind::Cancel;
  } else if (n == "drag") {
    a.kind = InputAction::Kind::Drag;
    if (!v.is_object()) throw Expected{"\"drag\" as {\"from\": [x, y], \"by\": [dx, dy], \"frames\": N}"};
    for (const auto& item : v.items())
      if (item.key() != "from" && item.key() != "by" && item.key() != "to" && item.key() != "frames")
        throw Expected{"no field \"" + item.key() + "\" in \"drag\""};
    if (!v.contains("from")) throw Expected{"\"from\" in \"drag\""};
    a.position = ReadPixel(v["from"], "from");
    if (v.contains("by") == v.contains("to")) throw Expected{"exactly one of \"by\" and \"to\" in \"drag\""};
    a.offset = v.contains("by") ? ReadPixel(v["by"], "by") : ReadPixel(v["to"], "to") - a.position;
    if (v.contains("frames")) {
      const Json& f = v["frames"];
      if (!f.is_number_integer() || f.get<std::int64_t>() < 1 || f.get<std::int64_t>() > kMaxDragFrames)
        throw Expected{"\"frames\" as a whole number from 1 to " + std::to_string(kMaxDragFrames)};
      a.frames = f.get<int>();
    }
  } else if (n == "tap") {
    if (v.is_string()) {
      a.kind = InputAction::Kind::Tap;
      a.widget = v.get<std::string>();
      if (a.widget.empty()) throw Expected{"\"tap\" naming a widget's object"};
    } else {
      a.kind = InputAction::Kind::TapAt;
      a.position = ReadPixel(v, name);
    }
  } else if (n == "press") {
    a.kind = InputAction::Kind::Press;
    a.key = ReadKey(v, name);
  } else if (n == "pickup") {
    a.kind = InputAction::Kind::Pickup;
    if (!v.is_string() || v.get_ref<const std::string&>().empty()) throw Expected{"\"pickup\" naming an item, such as \"Horn\""};
    a.widget = v.get<std::string>();
  } else if (n == "focus") {
    if (!v.is_boolean()) throw Expected{"\"focus\": true or false"};
    a.kind = InputAction::Kind::Focus;
    a.focus = v.get<bool>();
  } else if (n == "keyDown") {
    a.kind = InputAction::Kind::KeyDown;
    a.key = ReadKey(v, name);
  } else {
    a.kind = InputAction::Kind::KeyUp;
    a.key = ReadKey(v, name);
  }
  return a;
}

InputScriptLine ReadLine(const Json& j) {
  if (!j.is_object()) throw Expected{"a JSON object"};
  InputScriptLine line;
  const bool hasFrame = j.contains("frame"), hasTime = j.contains("time");
  if (hasFrame == hasTime) throw Expected{"exactly one of \"frame\" and \"time\""};
  if (hasFrame) {
    const Json& f = j["frame"];
    if (!f.is_number_integer() || f.get<std::int64_t>() < 0) throw Expected{"\"frame\" as a whole number, 0 or more"};
    line.frame = f.get<std::int64_t>();
  } else {
    const Json& t = j["time"];
    if (!t.is_number() || !std::isfinite(t.get<double>()) || t.get<double>() < 0.0)
      throw Expected{"\"time\" as seconds, 0 or more"};
    line.byTime = true;
    line.time = t.get<double>();
  }
  line.action = ReadAction(j);
  return line;
}

}  // namespace

std::optional<std::vector<InputScriptLine>> ParseInputScript(std::string_view text, std::string_view sourceName,
                                                             std::string& error) {
  const std::string source(sourceName);
  if (text.size() > kMaxScriptBytes) {
    error = "Input script " + source + ": longer than " + std::to_string(kMaxScriptBytes >> 20) + " MB";
    return std::nullopt;
  }
  std::vector<InputScriptLine> lines;
  int number = 0;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    std::string_view raw = text.substr(start, end - start);
    start = end + 1;
    ++number;
    // A NUL ends a C string, not a line: whatever follows it would be dropped unseen.
    if (const std::size_t nul = raw.find('\0'); nul != std::string_view::npos) {
      error = "Input script " + source + " line " + std::to_string(number) + ": holds a NUL byte (column " +
              std::to_string(nul + 1) + "); a script is text";
      return std::nullopt;
    }
    while (!raw.empty() && (raw.back() == '\r' || raw.back() == ' ' || raw.back() == '\t')) raw.remove_suffix(1);
    while (!raw.empty() && (raw.front() == ' ' || raw.front() == '\t')) raw.remove_prefix(1);
    if (raw.empty() || raw.front() == '#') {
      if (end == text.size()) break;
      continue;
    }
    try {
      const Json j = Json::parse(raw);
      lines.push_back(ReadLine(j));
      lines.back().line = number;
    } catch (const Json::parse_error& e) {
      error = "Input script " + source + " line " + std::to_string(number) + ": not valid JSON (" + e.what() + ")";
      return std::nullopt;
    } catch (const Expected& e) {
      error = "Input script " + source + " line " + std::to_string(number) + ": expected " + e.what;
      return std::nullopt;
    }
    if (end == text.size()) break;
  }
  return lines;
}

}  // namespace engine
