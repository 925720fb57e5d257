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

TEST_F(FilesTest, AppendCreatesThenAddsAtTheEnd) {
  const auto file = dir / "journal";
  ASSERT_TRUE(platform::appendToFile(file, "one\n", true));
  ASSERT_TRUE(platform::appendToFile(file, "two\n"));
  EXPECT_EQ(platform::readFile(file).value(), "one\ntwo\n");
  std::string error;
  EXPECT_FALSE(platform::appendToFile(dir / "missing" / "journal", "x", false, &error));
  EXPECT_FALSE(error.empty());
}

// Windows' own rename refuses an existing target; names are Chinese, as a
// delivery note's are (wide paths on Windows).
TEST_F(FilesTest, ReplaceFileRenamesOverAnExistingOne) {
  const auto from = dir / u8"出货单.tmp", to = dir / u8"出货单.xls";
  ASSERT_TRUE(platform::writeFileAtomically(to, "old"));
  ASSERT_TRUE(platform::writeFileAtomically(from, "new"));
  ASSERT_TRUE(platform::replaceFile(from, to));
  EXPECT_EQ(platform::readFile(to).value(), "new");
  EXPECT_FALSE(fs::exists(from));
  EXPECT_FALSE(platform::replaceFile(dir / "gone", to));
  EXPECT_EQ(platform::readFile(to).value(), "new");
}
