// Animation data: keyframed clips and the state machines (controllers) that play them, read
// from JSON under content/anim/. A controller names its states, the clip each plays, and the
// transitions between them: fired by a named one-shot trigger, or when a state's clip has run
// to a point ("exitTime", as a fraction of its length).
//
// Controller, content/anim/<key>.json:
//   {"initial": "Idle",
//    "states": [{"name": "Idle"},                              // no clip: values stay as they are
//               {"name": "Open", "clip": "door_open"},         // content/anim/clips/door_open.json
//               {"name": "Flash", "clip": {...}, "speed": 2}], // a clip written in place
//    "transitions": [{"from": "Idle", "to": "Open", "trigger": "OpenDoor"},
//                    {"from": "*", "to": "Flash", "trigger": "Flash"},   // from any state
//                    {"from": "Flash", "to": "Idle", "exitTime": 1}]}
// "initial" defaults to the first state. A trigger is tried against the transitions in file
// order; the first whose "from" is the current state or "*" wins. A trigger that none accepts
// is ignored.
//
// Clip, content/anim/clips/<key>.json (or in place):
//   {"length": 1.0, "loop": false,
//    "tracks": [{"property": "localPosition", "keys": [[0, [0, 0, 0]], [1, [0, 2, 0]]]},
//               {"target": "Body/Head", "property": "localEulerAngles.y", "keys": [[0, 0], [0.5, 90]]},
//               {"target": "Fill", "property": "Image.fillAmount", "keys": [[0, 0], [1, 1]]},
//               {"property": "MeshRenderer.colour", "keys": [[0, [1, 0, 0, 1]], [1, [1, 1, 1, 1]]]}]}
// A track animates one value of the object at "target" (a path of child names from the
// animator's object; empty or absent for the object itself). Transform values are
// localPosition, localEulerAngles (degrees, interpolated per angle so a key of 360 spins) and
// localScale, whole or one axis (".x", ".y", ".z"). Any other property is "Type.field": a field
// of kind real, colour or 3-vector that the component type registered, whole or one channel
// (".x/.y/.z" or ".r/.g/.b/.a"). Keys are [time, value] with strictly growing times; values
// between keys are linear. "length" defaults to the last key's time; a looping clip wraps,
// another holds its last value.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct AnimTrack {
  enum class Property { LocalPosition, LocalEulerAngles, LocalScale, Field };
  std::string target;          // path from the animator's object; "" for the object itself
  Property property = Property::LocalPosition;
  std::string typeName, fieldName;  // Field: a registered component type and its field
  int channel = -1;            // -1 for the whole value, else 0 to 3 (x/r, y/g, z/b, a)
  int width = 1;               // numbers per key value: 1, 3 or 4
  std::vector<float> times;
  std::vector<std::array<float, 4>> values;
  std::string label;           // the property as written, for messages

  std::array<float, 4> Sample(float time) const;
};

struct AnimClip {
  std::string name;
  float length = 0.0f;  // seconds
  bool loop = false;
  std::vector<AnimTrack> tracks;
  // The clip's own time for `seconds` since it started: wrapped when looping, else clamped.
  float LocalTime(float seconds) const;
};

struct AnimState {
  std::string name;
  std::shared_ptr<const AnimClip> clip;  // null: the state writes nothing
  float speed = 1.0f;
};

struct AnimTransition {
  int from = -1;              // a state index, or -1 for any state
  int to = 0;
  std::string trigger;        // empty for an exit-time transition
  float exitTime = -1.0f;     // fraction of the clip's length; < 0 for a trigger transition
};

struct AnimController {
  std::string name;
  std::vector<AnimState> states;
  std::vector<AnimTransition> transitions;
  int initial = 0;
  int FindState(std::string_view stateName) const;  // -1 when there is none
};

// Loads and keeps controllers and clips by key. Keys are plain names ("door", "ui/flash") of
// files under content/anim/ and content/anim/clips/; a failure is logged once and remembered.
class AnimLibrary {
 public:
  static std::shared_ptr<const AnimController> Controller(std::string_view key);
  static std::shared_ptr<const AnimClip> Clip(std::string_view key);
  // From JSON text; nullptr, with one error line naming `sourceName`, the JSON path and what was
  // expected, when it is not a valid controller. Clip keys inside are loaded from content.
  static std::shared_ptr<const AnimController> ParseController(std::string_view json, std::string_view sourceName);
  static std::shared_ptr<const AnimClip> ParseClip(std::string_view json, std::string_view sourceName);
  static bool IsValidKey(std::string_view key);  // letters, digits, '_', '-', '/'-separated names
  static void Clear();                           // forgets everything loaded (tests, content reloads)
};

}  // namespace engine
