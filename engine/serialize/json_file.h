// Reading the content's JSON files: one function reads a file and parses it, and one words what
// went wrong, so every file the game reads fails with the same kind of line:
//   "<name>: cannot be read"
//   "<name>: not valid JSON: parse error at line 1, column 28: syntax error ..."
#pragma once
#include <cstddef>
#include <exception>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// The whole file, or nullopt when it cannot be opened or read. Reading stops once the text is
// longer than maxBytes: the caller then sees a text over its limit and refuses it.
std::optional<std::string> ReadTextFile(const std::string& path, std::size_t maxBytes = std::numeric_limits<std::size_t>::max());

// nlohmann's message without its "[json.exception.parse_error.101] " prefix.
std::string JsonErrorText(const std::exception& e);

// Parses `text`; on failure `error` is "<name>: not valid JSON: <why>" and the result is false.
bool ParseJson(std::string_view text, const std::string& name, nlohmann::json& out, std::string& error);
// Reads and parses the file at `path`; `name` is how messages call it (a content-relative path).
bool ReadJsonFile(const std::string& path, const std::string& name, nlohmann::json& out, std::string& error);

}  // namespace engine
