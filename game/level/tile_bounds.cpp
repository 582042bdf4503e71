#include "game/level/tile_bounds.h"

#include <utility>

namespace game {
namespace {
TileBoundsReader& Reader() {
  static TileBoundsReader reader;
  return reader;
}
}  // namespace

TileBoundsReader SetTileBoundsReader(TileBoundsReader reader) { return std::exchange(Reader(), std::move(reader)); }

std::optional<float> TileLengthAlongZ(const engine::Object& tileRoot) {
  const TileBoundsReader& reader = Reader();
  if (!reader) return std::nullopt;
  return reader(tileRoot);
}

}  // namespace game
