// The object tags the game tests.
#pragma once

namespace game::tags {

inline constexpr const char* Player = "Player";              // the bull
inline constexpr const char* Horn = "Horn";                  // horn pick-up
inline constexpr const char* Car = "Car";                    // car whose pieces fly off
inline constexpr const char* HeavyVehicle = "HeavyVehicle";  // shoved once, no score
inline constexpr const char* Gas = "Gas";                    // gas cylinder
inline constexpr const char* Fridge = "Fridge";              // fridge or box stack
inline constexpr const char* Pipe = "Pipe";                  // pipe stack
inline constexpr const char* Fly = "Fly";                    // light prop
inline constexpr const char* dObject = "dObject";            // child of a two-state prop
inline constexpr const char* Vibrate = "Vibrate";            // haptic-only volume
inline constexpr const char* stopBull = "stopBull";          // finish point
inline constexpr const char* leftTurn = "leftTurn";          // logs "Turn" while inside
inline constexpr const char* Human = "Human";                // a person
inline constexpr const char* Demo = "Demo";                  // tutorial stop

}  // namespace game::tags
