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

// The game logs for hours: with the capture off a line still reaches the file and the counts,
// and nothing of it is kept in memory.
TEST(LogTest, WithTheCaptureOffLinesAreWrittenAndCountedButNotKept) {
  Log::ClearCapture();
  Log::ResetCounts();
  Log::Info("kept before");
  const std::string path = ::testing::TempDir() + "stampedo-log-capture-test.txt";
  std::remove(path.c_str());
  ASSERT_TRUE(Log::ToFile(path));
  Log::Capture(false);
  EXPECT_TRUE(Log::Captured().empty()) << "what was kept goes when the capture is turned off";
  EXPECT_EQ(Log::Captured().capacity(), 0u) << "and its memory with it";
  for (int i = 0; i < 1000; ++i) Log::Info("a line of a long session");
  Log::Error("bad file");
  EXPECT_TRUE(Log::Captured().empty());
  EXPECT_EQ(Log::ErrorCount(), 1u);
  Log::Capture(true);
  Log::CloseFile();
  Log::Info("kept after");
  EXPECT_EQ(Log::Captured(), std::vector<std::string>{"kept after"});

  std::ifstream file(path);
  std::size_t lines = 0;
  for (std::string line; std::getline(file, line);) ++lines;
  EXPECT_EQ(lines, 1001u);
  std::remove(path.c_str());
}
