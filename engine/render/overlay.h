// The overlay: flat shapes, pictures and text drawn over the 3D view in screen pixels (origin
// bottom-left, y up, as touches are). The UI paints into it; so may any service that shows
// something on screen (a placeholder ad banner). Painters register once and are called in order
// of their layer every drawn frame. No GPU work happens here; the renderer draws the result.
#pragma once
#include <functional>
#include <glm/glm.hpp>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "engine/render/bitmap.h"
#include "engine/render/font.h"
#include "engine/render/text_anchor.h"
#include "engine/scene/color.h"

namespace engine {

class Scene;

struct OverlayVertex {
  glm::vec2 position;
  glm::vec2 uv;
  Color color;
};

class Overlay {
 public:
  explicit Overlay(glm::vec2 screenSize = {1, 1});
  glm::vec2 ScreenSize() const { return screen_; }

  // Plain shapes come from this texture spot; by default a white picture, set by the renderer to
  // the font atlas's solid spot so shapes and text share a batch.
  void SetSolid(std::shared_ptr<const Bitmap> texture, glm::vec2 uv);

  // A rectangle; uv of its bottom-left and top-right corners (0,0 is the picture's top-left).
  void AddQuad(glm::vec2 min, glm::vec2 max, const Color& color, const std::shared_ptr<const Bitmap>& texture = nullptr,
               glm::vec2 uvBottomLeft = {0, 1}, glm::vec2 uvTopRight = {1, 0});
  // Text inside a rectangle at `anchor`, lines `size` pixels high.
  void AddText(const Font& font, std::string_view text, glm::vec2 min, glm::vec2 max, float size, TextAnchor anchor,
               const Color& color);
  // The same text several times over, each copy's rectangle moved by its offset and drawn in its
  // colour, in order: an outline's ring under the text. It is laid out once for them all.
  struct TextCopy {
    glm::vec2 offset;
    Color color;
  };
  void AddTextCopies(const Font& font, std::string_view text, glm::vec2 min, glm::vec2 max, float size,
                     TextAnchor anchor, std::span<const TextCopy> copies);

  struct Batch {
    std::shared_ptr<const Bitmap> texture;
    std::size_t first = 0;  // vertices, six per quad
    std::size_t count = 0;
  };
  const std::vector<OverlayVertex>& Vertices() const { return vertices_; }
  const std::vector<Batch>& Batches() const { return batches_; }
  std::size_t QuadCount() const { return vertices_.size() / 6; }
  void Clear();
  // As a new overlay of `screenSize` (the default solid spot, nothing in it), keeping the storage
  // of its lists for the next frame's shapes.
  void Reset(glm::vec2 screenSize);

 private:
  void Push(const std::shared_ptr<const Bitmap>& texture, glm::vec2 min, glm::vec2 max, glm::vec2 uvBL, glm::vec2 uvTR, const Color& c);

  glm::vec2 screen_;
  std::shared_ptr<const Bitmap> solid_;
  glm::vec2 solidUv_{0.5f, 0.5f};
  std::vector<OverlayVertex> vertices_;
  std::vector<Batch> batches_;
  std::vector<Font::Quad> glyphs_;
};

// Who paints the overlay.
class OverlayPainters {
 public:
  using Painter = std::function<void(Scene&, Overlay&)>;
  static int Add(int layer, Painter painter);  // returns an id for Remove
  static void Remove(int id);
  static void PaintAll(Scene& scene, Overlay& overlay);

  static constexpr int kUiLayer = 100;
  static constexpr int kAdLayer = 200;
};

}  // namespace engine
