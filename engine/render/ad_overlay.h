// Draws the ads service's placeholders (the bottom banner, the interstitial) over everything
// else, so a desktop build shows where a phone's ads would sit.
#pragma once
#include <glm/glm.hpp>
#include <string_view>

namespace engine {

class Font;

// The text size of a placeholder's label in a box `box` pixels large: a share of the box's height,
// made smaller when the label would not fit between the box's side margins (a narrow phone, a
// long label, a banner made tall by a dense screen).
float PlaceholderTextSize(const Font& font, std::string_view label, glm::vec2 box, bool banner);
// The room a label has across the box: its width less a margin at each side.
float PlaceholderTextRoom(glm::vec2 box, bool banner);

// Idempotent; the renderer calls it when it starts.
void InstallAdOverlay();

}  // namespace engine
