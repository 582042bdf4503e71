// A template is a stored scene object that is copied into a scene on demand.
#pragma once
#include <functional>
#include <string>

namespace engine {

class Object;
class Scene;

class Template {
 public:
  virtual ~Template() = default;
  // Builds one copy under `parent` (or at the top level). Called inside Scene::Build, so the
  // copy's components are created together once it is complete.
  virtual Object& BuildInto(Scene& scene, Object* parent) const = 0;
  virtual const std::string& Name() const = 0;
};

// A template written in code: tests, built-in content.
class CodeTemplate final : public Template {
 public:
  CodeTemplate(std::string name, std::function<Object&(Scene&, Object*)> build)
      : name_(std::move(name)), build_(std::move(build)) {}
  Object& BuildInto(Scene& scene, Object* parent) const override { return build_(scene, parent); }
  const std::string& Name() const override { return name_; }

 private:
  std::string name_;
  std::function<Object&(Scene&, Object*)> build_;
};

}  // namespace engine
