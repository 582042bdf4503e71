#include "game/crowd/body_parts.h"

#include "engine/serialize/registry.h"

namespace game {

static const auto registeredBodyParts = engine::Register<BodyParts>("BodyParts").Field("parts", &BodyParts::parts);

void BodyParts::OnCreate() {
  engine::MeshRenderer* body = GetObject().GetComponent<engine::MeshRenderer>();
  if (!body) return;
  // Must precede the loop, so that the parts receive the person's own material.
  body->InstanceMaterial();
  for (auto& part : parts)
    if (engine::MeshRenderer* r = part.Get()) r->SetMaterial(body->material);
}

}  // namespace game
