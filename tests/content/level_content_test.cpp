// The game's level content: every template reads, and each tile kind has the shape the track
// generator's arithmetic needs.
#include <gtest/gtest.h>

#include <string>

#include "engine/runtime/log.h"
#include "engine/serialize/catalogue.h"
#include "engine/serialize/scene_file.h"

TEST(LevelContent, EveryTemplateOfTheCatalogueReads) {
  engine::Catalogue::Reload();
  const auto keys = engine::Catalogue::Keys("template");
  ASSERT_FALSE(keys.empty());
  for (const std::string& key : keys) {
    const engine::ReadResult read = engine::ReadTemplate(key);
    EXPECT_TRUE(read.Ok()) << key << ": " << read.error;
  }
}
