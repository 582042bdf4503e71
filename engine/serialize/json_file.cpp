/*
 * Reads a whole file into a string and parses it with nlohmann::json, turning each failure into a
 * false result and one error line. ReadJsonFile chains the two steps, so a file that cannot be
 * read never reaches the parser.
 */
#include "engine/serialize/json_file.h"

#include <fstream>

namespace engine {

std::optional<std::string> ReadTextFile(const std::string& path, std::size_t maxBytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text;
  char buffer[65536];
  // The last block usually comes up short and sets failbit; gcount keeps it, and the loop ends
  // once a read yields nothing.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, static_cast<std::size_t>(in.gcount()));
    if (text.size() > maxBytes) break;  // enough to tell it is too long
  }
  if (in.bad()) return std::nullopt;
  return text;
}

std::string JsonErrorText(const std::exception& e) {
  std::string what = e.what();
  // Cuts just the first "] " and what precedes it, so brackets later in the message stay.
  if (auto at = what.find("] "); what.rfind("[json.exception", 0) == 0 && at != std::string::npos) what.erase(0, at + 2);
  return what;
}

bool ParseJson(std::string_view text, const std::string& name, nlohmann::json& out, std::string& error) {
  try {
    out = nlohmann::json::parse(text);
    return true;
  } catch (const nlohmann::json::exception& e) {  // a parse error, or a number too large for a double
    error = name + ": not valid JSON: " + JsonErrorText(e);
    return false;
  }
}

bool ReadJsonFile(const std::string& path, const std::string& name, nlohmann::json& out, std::string& error) {
  const auto text = ReadTextFile(path);
  if (!text) {
    error = name + ": cannot be read";
    return false;
  }
  return ParseJson(*text, name, out, error);
}

}  // namespace engine
