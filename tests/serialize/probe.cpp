/*
 * Registers the probe components under the names that test data uses, keeps the shared lists of
 * created and destroyed probes, and tells the catalogue how to load a sound. Registration happens
 * while namespace-scope constants are initialised, so no test has to call it. The lists are filled
 * by Probe's own callbacks and emptied by ContentFixture before each test.
 */
#include "tests/serialize/probe_components.h"

#include "engine/serialize/catalogue.h"

#include <fstream>
#include <sstream>

namespace probe {

std::vector<std::string>& Created() {
  // A static inside the function is built on first use, so it does not depend on the order in
  // which source files are initialised. The reference lets callers append to and clear the one
  // shared list.
  static std::vector<std::string> names;
  return names;
}

std::vector<std::string>& Destroyed() {
  static std::vector<std::string> names;
  return names;
}

namespace {
const auto regMarker = engine::Register<Marker>("Marker").Field("id", &Marker::id);
// The id member is inherited from Marker and is listed again here for the derived type.
const auto regSpecial = engine::Register<SpecialMarker>("SpecialMarker").Field("id", &SpecialMarker::id);
const auto regProbe = engine::Register<Probe>("Probe")
                          .Field("i", &Probe::i)
                          .Field("big", &Probe::big)
                          .Field("u", &Probe::u)
                          .Field("f", &Probe::f)
                          .Field("d", &Probe::d)
                          .Field("b", &Probe::b)
                          .Field("s", &Probe::s)
                          .Field("v", &Probe::v)
                          .Field("q", &Probe::q)
                          .Field("c", &Probe::c)
                          .Field("ints", &Probe::ints)
                          .Field("strings", &Probe::strings)
                          .Field("arr", &Probe::arr)
                          .Field("points", &Probe::points)
                          .Field("flags", &Probe::flags)
                          .Field("mode", &Probe::mode)
                          .Field("target", &Probe::target)
                          .Field("marker", &Probe::marker)
                          .Field("targets", &Probe::targets)
                          .Field("tile", &Probe::tile)
                          .Field("asset", &Probe::asset)
                          .Field("sound", &Probe::sound)
                          .Field("row", &Probe::row)
                          .Field("rows", &Probe::rows);

// The bool exists only so that its initialiser runs the registration once at start-up.
const bool regSound = [] {
  engine::Catalogue::RegisterKind<Sound>("sound", [](const engine::CatalogueEntry& e) -> std::shared_ptr<const Sound> {
    std::ifstream in(e.file);
    // A file that cannot be opened gives null, while one that opens but is empty still gives a
    // Sound, with empty text.
    if (!in) return nullptr;
    std::stringstream text;
    text << in.rdbuf();
    return std::make_shared<Sound>(Sound{text.str()});
  });
  return true;
}();
}  // namespace

}  // namespace probe
