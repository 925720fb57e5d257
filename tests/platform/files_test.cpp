#include "platform/files.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("od_files_" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(FilesTest, AtomicWriteReplacesWholeAndLeavesNoTemporary) {
  auto file = dir / "a.txt";
  std::string big(1 << 20, 'x');
  ASSERT_TRUE(platform::writeFileAtomically(file, "old"));
  ASSERT_TRUE(platform::writeFileAtomically(file, big, true));
  EXPECT_EQ(platform::readFile(file).value(), big);
  ASSERT_TRUE(platform::writeFileAtomically(file, ""));
  EXPECT_EQ(platform::readFile(file).value(), "");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(FilesTest, FailedWriteReportsAndKeepsTheOldFile) {
  std::string error;
  EXPECT_FALSE(platform::writeFileAtomically(dir / "missing" / "a.txt", "x", false, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(platform::readFile(dir / "missing" / "a.txt").has_value());
}

TEST(Files, ExecutableDirExists) { EXPECT_TRUE(fs::is_directory(platform::executableDir())); }
