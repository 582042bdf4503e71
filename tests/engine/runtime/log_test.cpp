// The engine log: plain lines to standard output, a file and the in-memory capture.
#include "engine/runtime/log.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace engine;

TEST(LogTest, LinesGoToTheCaptureAndTheFileWithTheirPrefixes) {
  Log::ClearCapture();
  // The error count is kept apart from the capture and needs its own reset, or errors from earlier
  // tests would spoil the count of 1 below.
  Log::ResetCounts();
  const std::string path = ::testing::TempDir() + "stampedo-log-test.txt";
  std::remove(path.c_str());
  ASSERT_TRUE(Log::ToFile(path));
  Log::Info("lOADED lEVEL 3");
  Log::Warning("slow frame");
  Log::Error("bad file");
  // Closing before the read makes sure all three lines are in the file; the next line logged
  // reaches the capture only.
  Log::CloseFile();
  Log::Info("after the file is closed");

  const std::vector<std::string> expected{"lOADED lEVEL 3", "Warning: slow frame", "Error: bad file"};
  // Only the first three captured lines are compared, as the capture also holds the line logged
  // after closing.
  EXPECT_EQ(std::vector<std::string>(Log::Captured().begin(), Log::Captured().begin() + 3), expected);
  EXPECT_EQ(Log::ErrorCount(), 1u);
  EXPECT_EQ(Log::CountContaining("lEVEL"), 1u);

  std::ifstream file(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  EXPECT_EQ(lines, expected);
  std::remove(path.c_str());
}

TEST(LogTest, AFileThatCannotBeOpenedIsReported) {
  EXPECT_FALSE(Log::ToFile("/nonexistent-folder/stampedo.log"));
  Log::Info("still logs");  // and nothing breaks
  EXPECT_TRUE(Log::Contains("still logs"));
}
