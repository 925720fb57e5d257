// A list written piece by piece is the file PayloadCipher::encrypt makes of
// the whole text, byte for byte, whatever the pieces and however many runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "hub/core/list_file_writer.h"
#include "platform/files.h"
#include "protocol/payload_cipher.h"
#include "tests/support/hub_harness.h"

namespace {

using hub::ListFileWriter;

// The generator is seeded with the length, so one length gives the same bytes on each call and a
// failing case can be run again. The bytes take arbitrary values, zero among them, which the
// writer must pass through unchanged.
std::string text(std::size_t n) {
  std::mt19937 random(static_cast<unsigned>(n));
  std::string t(n, '\0');
  for (auto& c : t) c = static_cast<char>(random());
  return t;
}

TEST(ListFileWriter, WritesWhatEncryptGivesForTheWholeText) {
  const proto::PayloadCipher cipher(hubtest::keyText());
  testsupport::TempDir dir;
  constexpr std::size_t kRun = ListFileWriter::kRun;
  constexpr std::size_t kSmall = ListFileWriter::kSmallRun;
  constexpr std::size_t kSmallUpTo = ListFileWriter::kSmallRunsUpTo;
  struct Case {
    std::size_t length, piece;
    std::size_t firstTry = 41;  // text given before a restart (the link lost)
  };
  // With length 0 the loop below never calls append, so finish alone has to produce what encrypt
  // gives for an empty text.
  const Case cases[] = {{0, 1},   {1, 1},         {3, 2},           {4, 4},          {5, 1},
                        {11, 3},  {12, 5},        {1000, 7},        {kSmall + 3, 999},  {kSmallUpTo + 9, 4097},
                        {kRun - 1, 4096}, {kRun + 4, kRun + 4}, {kRun + 5, 333333}, {3 * kRun + 13, 1 << 20},
                        // a first try that had runs written behind it
                        {5000, 77, 3 * kSmall + 5}, {kSmallUpTo + kRun + 1, 65536, kSmallUpTo + kRun + 99}};
  for (const auto& c : cases) {
    const std::string path = (dir.path() / ("list.tmp" + std::to_string(c.length))).string();
    const std::string whole = text(c.length);
    {
      ListFileWriter out(path, cipher);
      // A firstTry of 41 makes 42 bytes and drops the first, leaving 41. They come from another
      // seed than the whole text, so anything that survived restart would show in the comparison.
      out.append(text(c.firstTry + 1).substr(1));
      out.restart();
      // substr shortens the last piece: length 3 in pieces of 2 goes in as 2 bytes, then 1.
      for (std::size_t at = 0; at < whole.size(); at += c.piece)
        out.append(std::string_view(whole).substr(at, c.piece));
      ASSERT_TRUE(out.finish()) << out.error();
      EXPECT_EQ(out.length(), c.length);
      // The file is read inside this block because the writer's destructor removes it.
      const auto file = platform::readFile(path);
      ASSERT_TRUE(file) << c.length;
      EXPECT_TRUE(*file == cipher.encrypt(whole)) << "length " << c.length << ", pieces of " << c.piece;
      EXPECT_EQ(cipher.decrypt(*file), whole) << c.length;
    }
    EXPECT_FALSE(std::filesystem::exists(path)) << "the temporary goes with its writer";
  }
}

TEST(ListFileWriter, AFileThatCannotBeMadeSaysWhy) {
  const proto::PayloadCipher cipher(hubtest::keyText());
  ListFileWriter out("/nonexistent-directory/list.tmp1-1", cipher);
  out.append("row\r\n");
  // The append above reports nothing; the failure is read from finish and error.
  EXPECT_FALSE(out.finish());
  EXPECT_NE(out.error().find("open"), std::string::npos) << out.error();
}

}  // namespace
