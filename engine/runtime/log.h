// The engine log: plain text lines to standard output, to a file, and to an in-memory capture.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

class Log {
 public:
  // Gameplay diagnostics: the line is written exactly as given.
  static void Info(std::string_view line);
  // Written with a "Warning: " prefix.
  static void Warning(std::string_view line);
  // Faults and bad data: written with an "Error: " prefix and counted.
  static void Error(std::string_view line);

  static void ToStdout(bool on);                  // on by default
  static bool ToFile(const std::string& path);    // appends; false if the file cannot be opened
  static void CloseFile();

  // The in-memory capture keeps the lines (with their prefix) until cleared; tests read it. Past
  // 100,000 lines the oldest half is dropped. On by default; the game turns it off, as nothing it
  // ships reads the lines back and a long session would otherwise hold every line it logged.
  // Turned off, the capture is emptied and keeps nothing more; the counts go on.
  static void Capture(bool on);
  static const std::vector<std::string>& Captured();
  static void ClearCapture();
  static bool Contains(std::string_view text);     // any captured line contains text
  static std::size_t CountContaining(std::string_view text);
  static std::size_t ErrorCount();                 // error lines since start-up or the last Reset
  static void ResetCounts();
};

}  // namespace engine
