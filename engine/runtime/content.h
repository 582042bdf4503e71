// Where the game's data lives. Asset keys are names inside this folder's catalogues, never paths
// from outside; SafeContentPath refuses anything that would leave the folder.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// The content folder: $STAMPEDO_CONTENT, else the source tree's content/ folder.
const std::string& ContentRoot();
// The source tree this build was configured from (its content, scripts and test data).
const std::string& SourceDir();
void SetContentRoot(std::string root);
// root/relative for a relative path made of plain names ("levels/level_3.json"); nullopt for an
// absolute path, "..", an empty segment, a backslash or a NUL byte.
std::optional<std::string> SafeContentPath(std::string_view relative);

// Where the save lives: the folder --data-dir named, else $XDG_DATA_HOME/stampedo, else
// ~/.local/share/stampedo. Created on first use by whoever writes there.
const std::string& DataDir();
void SetDataDir(std::string dir);

}  // namespace engine
