#include "engine/runtime/content.h"

#include <cstdlib>

namespace engine {
namespace {
std::string& Root() {
  static std::string root = [] {
    if (const char* env = std::getenv("STAMPEDO_CONTENT"); env && *env) return std::string(env);
    return SourceDir() + "/content";
  }();
  return root;
}
}  // namespace

const std::string& SourceDir() {
  static const std::string dir = STAMPEDO_SOURCE_DIR;
  return dir;
}
const std::string& ContentRoot() { return Root(); }
void SetContentRoot(std::string root) { Root() = std::move(root); }

std::optional<std::string> SafeContentPath(std::string_view relative) {
  if (relative.empty() || relative.front() == '/') return std::nullopt;
  std::string_view rest = relative;
  // Each pass checks one segment. Both "a//b" and "levels/" are refused, since the second leaves
  // an empty last segment.
  while (true) {
    const auto slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    if (part.empty() || part == "." || part == "..") return std::nullopt;
    for (char c : part)
      if (c == '\\' || c == '\0' || static_cast<unsigned char>(c) < 0x20) return std::nullopt;
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  return Root() + "/" + std::string(relative);
}

namespace {
std::string& Data() {
  static std::string dir = [] {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/stampedo";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/stampedo";
    return std::string("./stampedo-data");
  }();
  return dir;
}
}  // namespace

const std::string& DataDir() { return Data(); }
void SetDataDir(std::string dir) { Data() = std::move(dir); }

}  // namespace engine
