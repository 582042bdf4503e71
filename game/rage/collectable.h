// Something the bull can collect. The horns carry it; collecting does nothing by itself, the
// pick-up rule of the bull's body decides what a pick-up changes.
#pragma once

namespace game {

class ICollectable {
 public:
  virtual ~ICollectable() = default;
  virtual void CollectItem() = 0;
};

}  // namespace game
