// The library headers that nearly every engine, game and app file reads (the JSON reader comes in
// with every component's fields), parsed once per library instead of once per file: parsing them
// had been most of the cost of a file's build.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>
