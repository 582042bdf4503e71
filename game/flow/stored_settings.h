// Every key the game keeps in the stored settings (engine/store). A key never written reads 0.
//
// | key               | holds                                             | written by                                   |
// |-------------------|---------------------------------------------------|----------------------------------------------|
// | "mLevel"          | levels completed, 0-based; the lobby shows + 1    | LevelController::NextLevel, then a save      |
// | "CurrLevel"       | template 3 to 9 last chosen at random             | LevelController, after a random choice       |
// | "HapticState"     | 1 haptic pulses on, 0 off                         | LevelController (1 while on level 0), settings |
// | "SoundState"      | 1 sound on, 0 all audio paused                    | LevelController (1 while on level 0), settings |
// | "InterstitialAd"  | game-scene loads since the lobby last asked for an ad | LobbyService                             |
// | "IsDemoCompleted" | 1 the tutorial is done and stays off              | nothing in the game                          |
//
// The ads service keeps keys of its own in the same store; the game never touches them.
#pragma once

namespace game::keys {

inline constexpr const char* mLevel = "mLevel";
inline constexpr const char* CurrLevel = "CurrLevel";
inline constexpr const char* HapticState = "HapticState";
inline constexpr const char* SoundState = "SoundState";
inline constexpr const char* InterstitialAd = "InterstitialAd";
inline constexpr const char* IsDemoCompleted = "IsDemoCompleted";

}  // namespace game::keys
