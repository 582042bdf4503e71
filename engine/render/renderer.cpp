#include "engine/render/renderer.h"

#include "engine/render/ad_overlay.h"
#include "engine/render/profile_overlay.h"

#include <algorithm>
#include <cstddef>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <map>

#include "engine/render/font.h"
#include "engine/render/gl.h"
#include "engine/render/render_settings.h"
#include "engine/render/shaders.h"
#include "engine/runtime/log.h"

namespace engine {

namespace {

struct ProgramGpu {
  GLuint id = 0;
  GLint viewProjection = -1, eye = -1, fog = -1, fogColor = -1, fogRange = -1;
  GLint lit = -1, towardSun = -1, sun = -1, ambient = -1;             // mesh
  GLint inverseViewProjection = -1, top = -1, horizon = -1, bottom = -1, exponent = -1;  // sky
  GLint texture = -1, fogThins = -1;                                    // world
};

GLuint Compile(GLenum stage, const std::string& source, std::string& error) {
  const GLuint s = gl::CreateShader(stage);
  const char* text = source.c_str();
  gl::ShaderSource(s, 1, &text, nullptr);
  gl::CompileShader(s);
  GLint ok = 0;
  gl::GetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    gl::GetShaderInfoLog(s, sizeof log, nullptr, log);
    error = log;
    gl::DeleteShader(s);
    return 0;
  }
  return s;
}

void Vec3Uniform(GLint at, const glm::vec3& v) { gl::Uniform3f(at, v.x, v.y, v.z); }
void ColorUniform(GLint at, const Color& c) { gl::Uniform3f(at, c.r, c.g, c.b); }

// One instance as the mesh program reads it: 29 packed floats, 116 bytes, with the model at offset
// 0, the colour at 64 and the normal matrix at 80. MeshPass takes its attribute offsets from this
// layout, and MeshFor enables the slots: 2 to 5 for the model's columns, 6 for the colour, 7 to 9
// for the normal matrix.
struct InstanceData {
  float model[16];
  float color[4];
  float normal[9];  // inverse transpose of the model's 3x3, columns
};

struct OverlayGpuVertex {
  float position[2];
  float uv[2];
  float color[4];
};

}  // namespace

struct Renderer::Gpu {
  ProgramGpu programs[static_cast<int>(shaders::Program::Count)];
  GLuint emptyVao = 0;
  struct MeshGpu {
    std::weak_ptr<const Mesh> mesh;
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei count = 0;
  };
  std::map<const Mesh*, MeshGpu> meshes;
  GLuint instanceVbo = 0;
  GLuint worldVao = 0, worldVbo = 0;
  GLuint overlayVao = 0, overlayVbo = 0;
  struct TextureGpu {
    std::weak_ptr<const Bitmap> bitmap;
    GLuint id = 0;
  };
  std::map<const Bitmap*, TextureGpu> textures;
  GLuint fbo = 0, colorRb = 0, depthRb = 0, resolveFbo = 0, resolveRb = 0;
  glm::ivec2 fboSize{0};
  int samples = 0;
  int maxSamples = -1;  // the driver's cap, asked once
  int maxSide = 0;       // the driver's largest renderbuffer, asked with it (0: not said)
  int framesToCheck = 0;  // frames until the targets' deferred completeness check; 0 for none
  int drawCalls = 0;
  std::vector<InstanceData> instances;
  std::vector<WorldVertex> worldVertices;
  std::vector<OverlayGpuVertex> overlayVertices;
  std::uint64_t frames = 0;

  ProgramGpu& P(shaders::Program p) { return programs[static_cast<int>(p)]; }

  ~Gpu() {
    for (auto& [k, m] : meshes) {
      gl::DeleteVertexArrays(1, &m.vao);
      gl::DeleteBuffers(1, &m.vbo);
      gl::DeleteBuffers(1, &m.ibo);
    }
    for (auto& [k, t] : textures) gl::DeleteTextures(1, &t.id);
    for (auto& p : programs)
      if (p.id) gl::DeleteProgram(p.id);
    GLuint vaos[] = {emptyVao, worldVao, overlayVao};
    gl::DeleteVertexArrays(3, vaos);
    GLuint buffers[] = {instanceVbo, worldVbo, overlayVbo};
    gl::DeleteBuffers(3, buffers);
    DropTargets();
  }

  void DropTargets() {
    GLuint fbos[] = {fbo, resolveFbo};
    gl::DeleteFramebuffers(2, fbos);
    GLuint rbs[] = {colorRb, depthRb, resolveRb};
    gl::DeleteRenderbuffers(3, rbs);
    fbo = resolveFbo = colorRb = depthRb = resolveRb = 0;
    fboSize = {0, 0};
    framesToCheck = 0;
  }

  bool BuildProgram(shaders::Program which, bool es, std::string& error) {
    const GLuint vs = Compile(GL_VERTEX_SHADER, shaders::Source(which, shaders::Stage::Vertex, es), error);
    if (!vs) {
      error = std::string(shaders::Name(which)) + " vertex shader: " + error;
      return false;
    }
    const GLuint fs = Compile(GL_FRAGMENT_SHADER, shaders::Source(which, shaders::Stage::Fragment, es), error);
    if (!fs) {
      gl::DeleteShader(vs);
      error = std::string(shaders::Name(which)) + " fragment shader: " + error;
      return false;
    }
    ProgramGpu& p = P(which);
    p.id = gl::CreateProgram();
    gl::AttachShader(p.id, vs);
    gl::AttachShader(p.id, fs);
    gl::LinkProgram(p.id);
    gl::DeleteShader(vs);
    gl::DeleteShader(fs);
    GLint ok = 0;
    gl::GetProgramiv(p.id, GL_LINK_STATUS, &ok);
    if (!ok) {
      char log[2048] = {};
      gl::GetProgramInfoLog(p.id, sizeof log, nullptr, log);
      error = std::string(shaders::Name(which)) + " program: " + log;
      return false;
    }
    const auto at = [&](const char* n) { return gl::GetUniformLocation(p.id, n); };
    p.viewProjection = at("uViewProjection");
    p.eye = at("uEye");
    p.fog = at("uFog");
    p.fogColor = at("uFogColor");
    p.fogRange = at("uFogRange");
    p.lit = at("uLit");
    p.towardSun = at("uTowardSun");
    p.sun = at("uSun");
    p.ambient = at("uAmbient");
    p.inverseViewProjection = at("uInverseViewProjection");
    p.top = at("uTop");
    p.horizon = at("uHorizon");
    p.bottom = at("uBottom");
    p.exponent = at("uExponent");
    p.texture = at("uTexture");
    p.fogThins = at("uFogThins");
    return true;
  }

  // The targets for a size and a multisampling level, remade only when what the driver gives
  // would change: a finer quality level over the driver's cap draws as before, with no new
  // targets and no first frame on them.
  //
  // Asking a framebuffer whether it is complete waits for the GPU to finish everything sent
  // before (in a browser, a round trip to its GPU process, which may still be drawing the last
  // frames): only the first targets, made while setting up, are asked at once. Their formats are
  // ones every driver draws into, and the size is held to the driver's limit here, so later ones
  // can only fail by running out of memory: they are asked once, kFramesBeforeCheck frames later,
  // away from the frame that changed them (a resize, a new quality level, a scene's first frame).
  static constexpr int kFramesBeforeCheck = 30;
  static std::string CannotMake(glm::ivec2 size) {
    return "cannot make a " + std::to_string(size.x) + "x" + std::to_string(size.y) + " framebuffer";
  }
  bool EnsureTargets(glm::ivec2 size, int wantSamples, std::string& error, bool checkNow) {
    if (maxSamples < 0) {
      GLint most = 0, side = 0;
      gl::GetIntegerv(GL_MAX_SAMPLES, &most);
      gl::GetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &side);
      maxSamples = std::max(0, static_cast<int>(most));
      maxSide = std::max(0, static_cast<int>(side));
    }
    int given = std::clamp(wantSamples, 0, maxSamples);
    if (given == 1) given = 0;
    if (size == fboSize && fbo && given == samples) return true;
    DropTargets();
    if (maxSide > 0 && (size.x > maxSide || size.y > maxSide)) {
      error = CannotMake(size) + ": the driver's limit is " + std::to_string(maxSide) + " pixels a side";
      return false;
    }
    samples = given;
    auto makeTarget = [&](GLuint& f, GLuint& color, GLuint* depth, int s) {
      gl::GenFramebuffers(1, &f);
      gl::BindFramebuffer(GL_FRAMEBUFFER, f);
      gl::GenRenderbuffers(1, &color);
      gl::BindRenderbuffer(GL_RENDERBUFFER, color);
      gl::RenderbufferStorageMultisample(GL_RENDERBUFFER, s, GL_RGBA8, size.x, size.y);
      gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
      if (depth) {
        gl::GenRenderbuffers(1, depth);
        gl::BindRenderbuffer(GL_RENDERBUFFER, *depth);
        gl::RenderbufferStorageMultisample(GL_RENDERBUFFER, s, GL_DEPTH_COMPONENT24, size.x, size.y);
        gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, *depth);
      }
      return !checkNow || gl::CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    };
    if (!makeTarget(fbo, colorRb, &depthRb, samples) || (samples > 0 && !makeTarget(resolveFbo, resolveRb, nullptr, 0))) {
      error = CannotMake(size);
      DropTargets();
      return false;
    }
    fboSize = size;
    framesToCheck = checkNow ? 0 : kFramesBeforeCheck;
    return true;
  }

  // The later check of targets made without one (EnsureTargets), once they are due; false, with
  // the reason, when they cannot be drawn into.
  bool CheckTargetsWhenDue(std::string& error) {
    if (framesToCheck == 0 || --framesToCheck > 0) return true;
    bool complete = true;
    for (GLuint f : {fbo, resolveFbo}) {
      if (!f) continue;
      gl::BindFramebuffer(GL_FRAMEBUFFER, f);
      complete = complete && gl::CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    if (complete) return true;
    error = CannotMake(fboSize);
    DropTargets();
    return false;
  }

  // Multisampled pixels cannot be read back with ReadPixels, so with samples on the picture is
  // read from the resolve target; with none, the drawing target is readable itself.
  GLuint ReadTarget() const { return samples > 0 ? resolveFbo : fbo; }

  // Returns the GPU copy, uploading on first use. The upload happens once per mesh object, so a
  // change made to it in place afterwards would not show. A miss leaves other buffers bound and
  // vertex array 0, which callers must allow for.
  MeshGpu& MeshFor(const std::shared_ptr<const Mesh>& mesh) {
    auto it = meshes.find(mesh.get());
    if (it != meshes.end() && it->second.mesh.lock() == mesh) return it->second;
    if (it != meshes.end()) {  // a freed mesh's slot, reused by a new one at the same address
      gl::DeleteVertexArrays(1, &it->second.vao);
      gl::DeleteBuffers(1, &it->second.vbo);
      gl::DeleteBuffers(1, &it->second.ibo);
      meshes.erase(it);
    }
    MeshGpu m;
    m.mesh = mesh;
    m.count = static_cast<GLsizei>(mesh->Indices().size());
    gl::GenVertexArrays(1, &m.vao);
    gl::BindVertexArray(m.vao);
    gl::GenBuffers(1, &m.vbo);
    gl::BindBuffer(GL_ARRAY_BUFFER, m.vbo);
    gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->Vertices().size() * sizeof(MeshVertex)), mesh->Vertices().data(),
                   GL_STATIC_DRAW);
    gl::EnableVertexAttribArray(0);
    gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, position)));
    gl::EnableVertexAttribArray(1);
    gl::VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    gl::GenBuffers(1, &m.ibo);
    // The index buffer binding is recorded in the vertex array, so this has to happen while m.vao
    // is bound, before it is unbound below.
    gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    gl::BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->Indices().size() * sizeof(std::uint32_t)),
                   mesh->Indices().data(), GL_STATIC_DRAW);
    // The per-instance slots get a divisor of 1, so they step once per instance instead of once
    // per vertex. Their pointers are not set here: MeshPass points them at the shared instance
    // buffer for each batch.
    for (GLuint a = 2; a <= 9; ++a) {
      gl::EnableVertexAttribArray(a);
      gl::VertexAttribDivisor(a, 1);
    }
    gl::BindVertexArray(0);
    return meshes[mesh.get()] = m;
  }

  GLuint TextureFor(const std::shared_ptr<const Bitmap>& bitmap) {
    auto it = textures.find(bitmap.get());
    if (it != textures.end() && it->second.bitmap.lock() == bitmap) return it->second.id;
    if (it != textures.end()) {
      gl::DeleteTextures(1, &it->second.id);
      textures.erase(it);
    }
    TextureGpu t;
    t.bitmap = bitmap;
    gl::GenTextures(1, &t.id);
    gl::BindTexture(GL_TEXTURE_2D, t.id);
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, bitmap->width, bitmap->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, bitmap->rgba.data());
    // Pictures with a side of 4 or less go without mipmaps. With them the chain has to reach 1 by
    // 1, so a 256 by 256 picture uploads levels 1 to 8 after the base. A mipmap filter over a
    // missing chain would make the texture incomplete, so the filter below follows the same flag.
    const bool mip = bitmap->width > 4 && bitmap->height > 4;
    if (mip) {
      // The chain down to one pixel, made here: the driver's own costs a software renderer
      // more than a whole frame.
      Bitmap level = HalfSize(*bitmap);
      for (GLint n = 1;; ++n) {
        gl::TexImage2D(GL_TEXTURE_2D, n, GL_RGBA8, level.width, level.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, level.rgba.data());
        if (level.width == 1 && level.height == 1) break;
        level = HalfSize(level);
      }
    }
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mip ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    textures[bitmap.get()] = t;
    return t.id;
  }

  // Meshes and pictures nobody holds any more give their GPU copies back now and then.
  void Sweep() {
    // Counts drawn frames, since Draw calls this at its end: at 60 frames a second the scan runs
    // about every 5 seconds. Until then a dead entry only costs memory, because the lookups check
    // the weak reference.
    if (++frames % 300 != 0) return;
    for (auto it = meshes.begin(); it != meshes.end();) {
      if (it->second.mesh.expired()) {
        gl::DeleteVertexArrays(1, &it->second.vao);
        gl::DeleteBuffers(1, &it->second.vbo);
        gl::DeleteBuffers(1, &it->second.ibo);
        it = meshes.erase(it);
      } else {
        ++it;
      }
    }
    for (auto it = textures.begin(); it != textures.end();) {
      if (it->second.bitmap.expired()) {
        gl::DeleteTextures(1, &it->second.id);
        it = textures.erase(it);
      } else {
        ++it;
      }
    }
  }
};

Renderer::Renderer(const RendererSettings& settings) : settings_(settings) {
  if (Engine::TryGet()) RenderSettings::Get();  // there before the first frame is drawn
  std::string error;
  window_ = Window::Open(settings.window, error, &driverBound_);
  if (!window_) {
    Fail(error);
    return;
  }
  ready_ = Init();
  if (ready_) {
    InstallAdOverlay();
    InstallProfileOverlay();
  }
}

Renderer::~Renderer() {
  gpu_.reset();  // GPU objects go while their context is still current
  window_.reset();
}

Renderer& Renderer::Start(const RendererSettings& settings) {
  Engine& e = Engine::Get();
  if (auto* r = e.GetSystem<Renderer>()) return *r;
  return e.AddSystem<Renderer>(settings);
}

Renderer* Renderer::Find() {
  Engine* e = Engine::TryGet();
  return e ? e->GetSystem<Renderer>() : nullptr;
}

void Renderer::Fail(std::string why) {
  ready_ = false;
  error_ = std::move(why);
  Log::Error("Renderer: " + error_);
}

std::string Renderer::Describe() const {
  if (!ready_) return "no renderer: " + error_;
  const auto str = [](GLenum e) {
    const auto* s = reinterpret_cast<const char*>(gl::GetString(e));
    return std::string(s ? s : "?");
  };
  return str(GL_VERSION) + " on " + str(GL_RENDERER) + " (" + window_->Driver() + " video)";
}

int Renderer::Samples() const { return gpu_ ? gpu_->samples : 0; }

bool Renderer::Init() {
  gpu_ = std::make_unique<Gpu>();
  Gpu& g = *gpu_;
  const bool es = window_->Api() == GraphicsApi::Mobile;
  std::string error;
  for (auto p : {shaders::Program::Mesh, shaders::Program::Sky, shaders::Program::World})
    if (!g.BuildProgram(p, es, error)) {
      Fail(error);
      return false;
    }
  gl::GenVertexArrays(1, &g.emptyVao);
  gl::GenBuffers(1, &g.instanceVbo);

  gl::GenVertexArrays(1, &g.worldVao);
  gl::BindVertexArray(g.worldVao);
  gl::GenBuffers(1, &g.worldVbo);
  gl::BindBuffer(GL_ARRAY_BUFFER, g.worldVbo);
  gl::EnableVertexAttribArray(0);
  gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(WorldVertex), reinterpret_cast<void*>(offsetof(WorldVertex, position)));
  gl::EnableVertexAttribArray(1);
  gl::VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(WorldVertex), reinterpret_cast<void*>(offsetof(WorldVertex, uv)));
  gl::EnableVertexAttribArray(2);
  gl::VertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(WorldVertex), reinterpret_cast<void*>(offsetof(WorldVertex, color)));
  gl::EnableVertexAttribArray(3);
  gl::VertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, sizeof(WorldVertex), reinterpret_cast<void*>(offsetof(WorldVertex, clearance)));

  gl::GenVertexArrays(1, &g.overlayVao);
  gl::BindVertexArray(g.overlayVao);
  gl::GenBuffers(1, &g.overlayVbo);
  gl::BindBuffer(GL_ARRAY_BUFFER, g.overlayVbo);
  gl::EnableVertexAttribArray(0);
  gl::VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(OverlayGpuVertex), reinterpret_cast<void*>(offsetof(OverlayGpuVertex, position)));
  gl::EnableVertexAttribArray(1);
  gl::VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(OverlayGpuVertex), reinterpret_cast<void*>(offsetof(OverlayGpuVertex, uv)));
  gl::EnableVertexAttribArray(2);
  gl::VertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(OverlayGpuVertex), reinterpret_cast<void*>(offsetof(OverlayGpuVertex, color)));
  gl::BindVertexArray(0);

  size_ = window_->DrawableSize();
  drawn_ = engine::DrawnSize(size_, CurrentQuality().maxPixels);
  if (!g.EnsureTargets(drawn_, std::min(settings_.samples, CurrentQuality().samples), error, true)) {
    Fail(error);
    return false;
  }
  if (gl::GetError() != GL_NO_ERROR) {
    Fail("OpenGL reported an error while setting up");
    return false;
  }
  return true;
}

void Renderer::FrameBegin() {
  if (window_) window_->PumpEvents();
}

void Renderer::Finish() {
  if (ready_) gl::Finish();
}

// The frame, one pass per call: gather what shows, clear the target, then the sky, the meshes,
// the world's blended things (particles, trails, 3D text, guides), the overlay, and finally the
// multisample resolve and the swap to the window.
void Renderer::Draw(Scene& scene) {
  if (!ready_ || skipping_) return;
  if (!PrepareTarget() || !Gather(scene)) return;
  Gpu& g = *gpu_;
  g.drawCalls = 0;
  stats_ = {};
  ClearPass();
  if (list_.hasCamera) {
    SkyPass();
    MeshPass();
    WorldPass();
  }
  OverlayPass();
  ResolveAndPresent();
  g.Sweep();
  stats_.drawCalls = g.drawCalls;
  stats_.particles = list_.stats.particles;
  stats_.culled = list_.stats.culled;
  drewFrame_ = true;
  ++framesDrawn_;
}

bool Renderer::PrepareTarget() {
  std::string error;
  size_ = window_->DrawableSize();
  drawn_ = engine::DrawnSize(size_, CurrentQuality().maxPixels);
  if (gpu_->EnsureTargets(drawn_, std::min(settings_.samples, CurrentQuality().samples), error, false) &&
      gpu_->CheckTargetsWhenDue(error))
    return true;
  Fail(error);
  return false;
}

bool Renderer::Gather(Scene& scene) {
  try {
    BuildDrawList(scene, glm::vec2(window_->ScreenSize()), Font::Default(), list_);
    return true;
  } catch (const std::exception& e) {
    // A scene fault must not stop the game; this frame keeps the last picture.
    Log::Error(std::string("Renderer: the frame could not be gathered: ") + e.what());
    return false;
  }
}

namespace {
// Uniform values stay with their program, so passes sharing one must each set fog: WorldPass turns
// it on, then off for the guides, and OverlayPass turns it off for the same World program. The
// list's own fog switch still has to be on for any to show.
void SetFog(const ProgramGpu& p, const DrawList& list, bool on) {
  gl::Uniform1i(p.fog, on && list.fog ? 1 : 0);
  ColorUniform(p.fogColor, list.fogColor);
  gl::Uniform2f(p.fogRange, list.fogStart, list.fogEnd);
}
}  // namespace

void Renderer::ClearPass() {
  gl::BindFramebuffer(GL_FRAMEBUFFER, gpu_->fbo);
  gl::Viewport(0, 0, drawn_.x, drawn_.y);
  gl::DepthMask(GL_TRUE);
  gl::ClearColor(list_.clearColor.r, list_.clearColor.g, list_.clearColor.b, 1.0f);
  gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  gl::Disable(GL_BLEND);
  gl::Disable(GL_CULL_FACE);
  gl::Disable(GL_DEPTH_TEST);
}

// Behind everything, so it is drawn first without depth.
void Renderer::SkyPass() {
  if (!list_.sky) return;
  Gpu& g = *gpu_;
  const ProgramGpu& p = g.P(shaders::Program::Sky);
  gl::UseProgram(p.id);
  gl::UniformMatrix4fv(p.inverseViewProjection, 1, GL_FALSE, glm::value_ptr(glm::inverse(list_.viewProjection)));
  Vec3Uniform(p.eye, list_.eye);
  ColorUniform(p.top, list_.skyTop);
  ColorUniform(p.horizon, list_.skyHorizon);
  ColorUniform(p.bottom, list_.skyBottom);
  gl::Uniform1f(p.exponent, list_.skyExponent);
  // The three corners come from the shader, as there are no attributes to read, but a core profile
  // still refuses to draw without a vertex array bound.
  gl::BindVertexArray(g.emptyVao);
  gl::DrawArrays(GL_TRIANGLES, 0, 3);
  ++g.drawCalls;
}

// Every batch is one instanced draw: opaque ones first, then blended ones far to near.
void Renderer::MeshPass() {
  Gpu& g = *gpu_;
  // The instances of all batches go into one buffer with a single upload, opaque list first. The
  // drawing loop below must walk the same lists in the same order, because it finds each batch
  // only by counting instances.
  g.instances.clear();
  for (const auto* batches : {&list_.opaque, &list_.blended})
    for (const MeshBatch& b : *batches)
      for (const MeshInstance& i : b.instances) {
        InstanceData d;
        std::copy_n(glm::value_ptr(i.model), 16, d.model);
        d.color[0] = i.color.r;
        d.color[1] = i.color.g;
        d.color[2] = i.color.b;
        d.color[3] = i.color.a;
        // Normals need the inverse transpose to stay at right angles to a surface under uneven
        // scale. A model scaled by 2 along x gives 0.5 along x here, where the model matrix itself
        // would tilt a slanted normal the wrong way.
        const glm::mat3 n = glm::transpose(glm::inverse(glm::mat3(i.model)));
        std::copy_n(glm::value_ptr(n), 9, d.normal);
        g.instances.push_back(d);
      }
  if (!g.instances.empty()) {
    gl::BindBuffer(GL_ARRAY_BUFFER, g.instanceVbo);
    gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.instances.size() * sizeof(InstanceData)), g.instances.data(),
                   GL_STREAM_DRAW);
    const ProgramGpu& p = g.P(shaders::Program::Mesh);
    gl::UseProgram(p.id);
    gl::UniformMatrix4fv(p.viewProjection, 1, GL_FALSE, glm::value_ptr(list_.viewProjection));
    Vec3Uniform(p.eye, list_.eye);
    Vec3Uniform(p.towardSun, list_.towardSun);
    ColorUniform(p.sun, list_.sunColor);
    ColorUniform(p.ambient, list_.ambient);
    SetFog(p, list_, true);
    gl::Enable(GL_DEPTH_TEST);
    gl::DepthFunc(GL_LESS);
    gl::Enable(GL_CULL_FACE);
    gl::CullFace(GL_BACK);
    gl::FrontFace(GL_CW);  // our left-handed axes turn outward faces clockwise on screen
    std::size_t first = 0;
    for (const auto* batches : {&list_.opaque, &list_.blended})
      for (const MeshBatch& b : *batches) {
        // Once on, blending stays on for the rest of the loop, so an opaque batch must not come
        // after a blended one. Depth is still tested but not written, so a see-through surface
        // does not hide one drawn later behind it.
        if (b.blended) {
          gl::Enable(GL_BLEND);
          // The alpha factors differ from the colour ones so that the target stays opaque. Drawing
          // alpha 0.25 over 1 gives 0.25 + 0.75 = 1; with the colour factors it would be 0.0625 +
          // 0.75 = 0.8125.
          gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
          gl::DepthMask(GL_FALSE);
        }
        Gpu::MeshGpu& m = g.MeshFor(b.mesh);
        gl::BindVertexArray(m.vao);
        // MeshFor may just have uploaded a mesh and left its vertex buffer bound, so the instance
        // buffer is bound again before the pointers are set.
        gl::BindBuffer(GL_ARRAY_BUFFER, g.instanceVbo);
        // Moving the pointers stands in for a base instance, which this draw call cannot take.
        // After a first batch of 3 instances, the next starts at 3 * 116 = 348 bytes, and column c
        // of its model lies 16 * c bytes further on.
        const std::size_t base = first * sizeof(InstanceData);
        for (GLuint c = 0; c < 4; ++c)
          gl::VertexAttribPointer(2 + c, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                                  reinterpret_cast<void*>(base + offsetof(InstanceData, model) + c * 4 * sizeof(float)));
        gl::VertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData), reinterpret_cast<void*>(base + offsetof(InstanceData, color)));
        for (GLuint c = 0; c < 3; ++c)
          gl::VertexAttribPointer(7 + c, 3, GL_FLOAT, GL_FALSE, sizeof(InstanceData),
                                  reinterpret_cast<void*>(base + offsetof(InstanceData, normal) + c * 3 * sizeof(float)));
        gl::Uniform1i(p.lit, b.lit ? 1 : 0);
        gl::DrawElementsInstanced(GL_TRIANGLES, m.count, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(b.instances.size()));
        ++g.drawCalls;
        ++stats_.meshBatches;
        stats_.instances += static_cast<int>(b.instances.size());
        stats_.triangles += m.count / 3 * static_cast<int>(b.instances.size());
        first += b.instances.size();
      }
    gl::DepthMask(GL_TRUE);
    gl::Disable(GL_CULL_FACE);
  }
}

// Particles, trails and 3D text: blended, depth-tested, not depth-written; guides on top.
void Renderer::WorldPass() {
  Gpu& g = *gpu_;
  const ProgramGpu& w = g.P(shaders::Program::World);
  gl::UseProgram(w.id);
  gl::Uniform1i(w.texture, 0);
  gl::ActiveTexture(GL_TEXTURE0);
  gl::UniformMatrix4fv(w.viewProjection, 1, GL_FALSE, glm::value_ptr(list_.viewProjection));
  Vec3Uniform(w.eye, list_.eye);
  g.worldVertices.clear();
  for (const WorldBatch& b : list_.world) g.worldVertices.insert(g.worldVertices.end(), b.vertices.begin(), b.vertices.end());
  const glm::vec2 solid = Font::Default() ? Font::Default()->SolidUv() : glm::vec2(-1);
  const bool guides = !list_.guides.empty() && solid.x >= 0;
  const std::size_t guideFirst = g.worldVertices.size();
  if (guides)
    for (const LineVertex& v : list_.guides) g.worldVertices.push_back({v.position, solid, v.color});
  if (!g.worldVertices.empty()) {
    gl::BindVertexArray(g.worldVao);
    gl::BindBuffer(GL_ARRAY_BUFFER, g.worldVbo);
    gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.worldVertices.size() * sizeof(WorldVertex)), g.worldVertices.data(),
                   GL_STREAM_DRAW);
    gl::Enable(GL_BLEND);
    gl::Enable(GL_DEPTH_TEST);
    gl::DepthMask(GL_FALSE);
    SetFog(w, list_, true);
    std::size_t first = 0;
    for (const WorldBatch& b : list_.world) {
      if (b.additive) gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
      else gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      gl::Uniform1i(w.fogThins, b.additive || b.shadow ? 1 : 0);
      gl::BindTexture(GL_TEXTURE_2D, g.TextureFor(b.texture));
      gl::DrawArrays(GL_TRIANGLES, static_cast<GLint>(first), static_cast<GLsizei>(b.vertices.size()));
      ++g.drawCalls;
      first += b.vertices.size();
    }
    if (guides) {  // on top of everything, so a path shows through the props along it
      gl::Disable(GL_DEPTH_TEST);
      gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      SetFog(w, list_, false);
      gl::Uniform1i(w.fogThins, 0);
      gl::BindTexture(GL_TEXTURE_2D, g.TextureFor(Font::Default()->Atlas()));
      gl::DrawArrays(GL_LINES, static_cast<GLint>(guideFirst), static_cast<GLsizei>(list_.guides.size()));
      ++g.drawCalls;
    }
    gl::DepthMask(GL_TRUE);
  }
}

// The UI and everything else painted in screen units, over the whole target.
void Renderer::OverlayPass() {
  Gpu& g = *gpu_;
  const glm::vec2 screen(window_->ScreenSize());
  const Overlay& overlay = list_.overlay;
  if (!overlay.Vertices().empty()) {
    g.overlayVertices.clear();
    for (const OverlayVertex& v : overlay.Vertices())
      g.overlayVertices.push_back({{v.position.x, v.position.y}, {v.uv.x, v.uv.y}, {v.color.r, v.color.g, v.color.b, v.color.a}});
    const ProgramGpu& w = g.P(shaders::Program::World);
    gl::UseProgram(w.id);
    gl::Uniform1i(w.texture, 0);
    gl::ActiveTexture(GL_TEXTURE0);
    const glm::mat4 ortho = glm::ortho(0.0f, screen.x, 0.0f, screen.y, -1.0f, 1.0f);
    gl::UniformMatrix4fv(w.viewProjection, 1, GL_FALSE, glm::value_ptr(ortho));
    Vec3Uniform(w.eye, glm::vec3(0.0f));
    SetFog(w, list_, false);
    gl::Uniform1i(w.fogThins, 0);
    gl::VertexAttrib1f(3, 1e6f);  // the overlay has no ground: nothing fades by clearance
    gl::Disable(GL_DEPTH_TEST);
    gl::Enable(GL_BLEND);
    gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gl::BindVertexArray(g.overlayVao);
    gl::BindBuffer(GL_ARRAY_BUFFER, g.overlayVbo);
    gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.overlayVertices.size() * sizeof(OverlayGpuVertex)),
                   g.overlayVertices.data(), GL_STREAM_DRAW);
    for (const Overlay::Batch& b : overlay.Batches()) {
      gl::BindTexture(GL_TEXTURE_2D, g.TextureFor(b.texture));
      gl::DrawArrays(GL_TRIANGLES, static_cast<GLint>(b.first), static_cast<GLsizei>(b.count));
      ++g.drawCalls;
    }
  }
  gl::Disable(GL_BLEND);
  gl::BindVertexArray(0);
}

// Multisampled pixels resolve into the readable target; a window gets the picture and swaps.
void Renderer::ResolveAndPresent() {
  Gpu& g = *gpu_;
  if (g.samples > 0) {
    gl::BindFramebuffer(GL_READ_FRAMEBUFFER, g.fbo);
    gl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, g.resolveFbo);
    gl::BlitFramebuffer(0, 0, drawn_.x, drawn_.y, 0, 0, drawn_.x, drawn_.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  if (!window_->Offscreen()) {
    gl::BindFramebuffer(GL_READ_FRAMEBUFFER, g.ReadTarget());
    gl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    gl::BlitFramebuffer(0, 0, drawn_.x, drawn_.y, 0, 0, size_.x, size_.y, GL_COLOR_BUFFER_BIT,
                        drawn_ == size_ ? GL_NEAREST : GL_LINEAR);
    window_->Swap();
  }
  gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
}

Bitmap Renderer::Capture() {
  if (!ready_ || !drewFrame_) return {};
  Gpu& g = *gpu_;
  Bitmap out(drawn_.x, drawn_.y);
  std::vector<std::uint8_t> rows(out.rgba.size());
  gl::BindFramebuffer(GL_READ_FRAMEBUFFER, g.ReadTarget());
  gl::PixelStorei(GL_PACK_ALIGNMENT, 1);
  gl::ReadPixels(0, 0, drawn_.x, drawn_.y, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
  gl::BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  const std::size_t stride = static_cast<std::size_t>(drawn_.x) * 4;
  for (int y = 0; y < drawn_.y; ++y)  // GL's rows run bottom to top
    std::copy_n(&rows[static_cast<std::size_t>(drawn_.y - 1 - y) * stride], stride, &out.rgba[static_cast<std::size_t>(y) * stride]);
  for (std::size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;  // a screenshot is opaque
  return out;
}

}  // namespace engine
