#include "engine/render/shaders.h"

namespace engine::shaders {
namespace {

// Linear fog by distance from the eye, shared by every stage that draws into the world.
constexpr const char* kFog = R"(
uniform int uFog;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
float FogKeep(vec3 toEye) {
  if (uFog == 0) return 1.0;
  return clamp((uFogRange.y - length(toEye)) / (uFogRange.y - uFogRange.x), 0.0, 1.0);
}
)";

// One instance per renderer: the model matrix, its normal matrix (worked out once per instance on
// the CPU rather than once per vertex) and the material's colour ride along each instance.
constexpr const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aModel0;
layout(location = 3) in vec4 aModel1;
layout(location = 4) in vec4 aModel2;
layout(location = 5) in vec4 aModel3;
layout(location = 6) in vec4 aColor;
layout(location = 7) in vec3 aNormal0;
layout(location = 8) in vec3 aNormal1;
layout(location = 9) in vec3 aNormal2;
uniform mat4 uViewProjection;
uniform vec3 uEye;
out vec3 vNormal;
out vec4 vColor;
out vec3 vToEye;
void main() {
  mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
  vec4 world = model * vec4(aPosition, 1.0);
  vNormal = mat3(aNormal0, aNormal1, aNormal2) * aNormal;
  vColor = aColor;
  vToEye = uEye - world.xyz;
  gl_Position = uViewProjection * world;
}
)";

// Bright and flat: a strong ambient term and a soft sun, so colours read as the palette says.
constexpr const char* kMeshFragment = R"(
in vec3 vNormal;
in vec4 vColor;
in vec3 vToEye;
uniform int uLit;
uniform vec3 uTowardSun;
uniform vec3 uSun;
uniform vec3 uAmbient;
out vec4 oColor;
void main() {
  vec3 c = vColor.rgb;
  if (uLit == 1) {
    float d = max(dot(normalize(vNormal), uTowardSun), 0.0);
    c *= uAmbient + uSun * d;
  }
  c = mix(uFogColor, c, FogKeep(vToEye));
  oColor = vec4(c, vColor.a);
}
)";

// A triangle that covers the screen; each pixel looks up the sky along its view ray.
constexpr const char* kSkyVertex = R"(
out vec2 vNdc;
void main() {
  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  vNdc = p;
  gl_Position = vec4(p, 0.0, 1.0);
}
)";

constexpr const char* kSkyFragment = R"(
in vec2 vNdc;
uniform mat4 uInverseViewProjection;
uniform vec3 uEye;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uBottom;
uniform float uExponent;
out vec4 oColor;
void main() {
  vec4 p = uInverseViewProjection * vec4(vNdc, 0.5, 1.0);
  vec3 dir = normalize(p.xyz / p.w - uEye);
  vec3 c = dir.y >= 0.0 ? mix(uHorizon, uTop, pow(dir.y, uExponent)) : mix(uHorizon, uBottom, pow(-dir.y, uExponent));
  oColor = vec4(c, 1.0);
}
)";

// Textured, coloured triangles: particles, trails, 3D text, guides, and the flat overlay.
constexpr const char* kWorldVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aClearance;
uniform mat4 uViewProjection;
uniform vec3 uEye;
out vec2 vUv;
out vec4 vColor;
out vec3 vToEye;
out float vClearance;
void main() {
  vUv = aUv;
  vColor = aColor;
  vClearance = aClearance;
  vToEye = uEye - aPosition;
  gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

constexpr const char* kWorldFragment = R"(
in vec2 vUv;
in vec4 vColor;
in vec3 vToEye;
in float vClearance;
uniform sampler2D uTexture;
uniform int uFogThins;
out vec4 oColor;
void main() {
  vec4 c = vColor * texture(uTexture, vUv);
  // The clearance runs linearly across a quad, so the fade follows the very line where it meets
  // the ground.
  c.a *= clamp(vClearance, 0.0, 1.0);
  float keep = FogKeep(vToEye);
  // Glowing particles and shadows fade out in fog instead of taking its colour, which would
  // brighten a glow and paint a shadow in the fog's colour.
  if (uFogThins == 1) c.a *= keep;
  else c.rgb = mix(uFogColor, c.rgb, keep);
  oColor = c;
}
)";

}  // namespace

std::string Source(Program program, Stage stage, bool es) {
  std::string s = es ? "#version 300 es\n" : "#version 330 core\n";
  s += "precision highp float;\nprecision highp int;\n";
  const bool vertex = stage == Stage::Vertex;
  switch (program) {
    case Program::Mesh:
      if (!vertex) s += kFog;
      s += vertex ? kMeshVertex : kMeshFragment;
      break;
    case Program::Sky:
      s += vertex ? kSkyVertex : kSkyFragment;
      break;
    case Program::World:
      if (!vertex) s += kFog;
      s += vertex ? kWorldVertex : kWorldFragment;
      break;
    case Program::Count:
      break;
  }
  return s;
}

const char* Name(Program program) {
  switch (program) {
    case Program::Mesh: return "mesh";
    case Program::Sky: return "sky";
    case Program::World: return "world";
    default: return "?";
  }
}

}  // namespace engine::shaders
