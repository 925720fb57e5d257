#include <gtest/gtest.h>

#include <algorithm>

#include "hub/core/clock.h"
#include "hub/core/exchange_directory.h"
#include "platform/files.h"
#include "protocol/payload_cipher.h"
#include "tests/support/hub_harness.h"
#include "tests/support/temp_dir.h"

namespace {

using hub::ExchangeDirectory;
using hubtest::RecordingLog;

struct ExchangeFixture : ::testing::Test {
  testsupport::TempDir dir;
  hub::ManualClock clock{1324600000};
  RecordingLog sink;
  hub::HubLog log{clock, sink};
  proto::PayloadCipher cipher{hubtest::keyText()};
  ExchangeDirectory exchange{dir.road(), cipher, log};

  std::string decrypted(const std::string& name) {
    auto bytes = platform::readFile(dir.road() + name);
    return bytes ? cipher.decrypt(*bytes) : "<missing>";
  }
  std::size_t fileCount() {
    std::size_t n = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.path())) ++n;
    return n;
  }
};

TEST(ExchangeNames, BareNameRule) {
  const std::pair<std::string, bool> table[] = {
      {"admin1324600000.txt", true}, {"neworders.txt", true}, {"", false},
      {"..", false},                 {"a..b", false},         {"../x.txt", false},
      {"sub/x.txt", false},          {"sub\\x.txt", false},   {"c:x.txt", false},
      {"\x83\x5c.txt", true},  // a GBK character whose trail byte is "\"
      {".hidden", true},
      // No GBK trail byte is below 0x40: a lead byte does not hide these.
      {"\x83/x.txt", false},        {"\x83:x.txt", false},  {"\x83..x", false},
  };
  for (const auto& [name, bare] : table) EXPECT_EQ(ExchangeDirectory::isBareName(name), bare) << name;
}

TEST(ExchangeNames, UserNamePartStaysInsideTheDirectory) {
  EXPECT_EQ(ExchangeDirectory::fileNamePart("admin"), "admin");
  EXPECT_EQ(ExchangeDirectory::fileNamePart("../../etc/x"), ".__.__etc_x");
  EXPECT_EQ(ExchangeDirectory::fileNamePart("a\\b:c"), "a_b_c");
  EXPECT_EQ(ExchangeDirectory::fileNamePart("\x83\x5c"), "\x83\x5c");
  EXPECT_EQ(ExchangeDirectory::fileNamePart("\x83/x"), "__x");
  for (std::string user : {"../../etc/x", "..", "a\\..\\b", "x/", "\x83/\x83..\x83/x"})
    EXPECT_TRUE(ExchangeDirectory::isBareName(ExchangeDirectory::fileNamePart(user) + "1.txt")) << user;
}

TEST_F(ExchangeFixture, ListIsWrittenEncryptedUnderUserAndCount) {
  auto name = exchange.writeList("admin", 1324600000, "row1\r\n");
  EXPECT_EQ(name, "admin1324600000.txt");
  EXPECT_EQ(decrypted(name), "row1\r\n");
  EXPECT_EQ(fileCount(), 1u);  // no temporary left behind
}

TEST_F(ExchangeFixture, EmptyListIsAnEmptyFile) {
  auto name = exchange.writeList("admin", 5, "");
  EXPECT_EQ(platform::readFile(dir.road() + name).value_or("<missing>"), "");
}

TEST_F(ExchangeFixture, ANameStillHandedOutIsNotReused) {
  EXPECT_EQ(exchange.writeList("admin", 7, "a"), "admin7.txt");
  EXPECT_EQ(exchange.writeList("admin", 7, "b"), "admin7-2.txt");
  EXPECT_EQ(exchange.writeList("admin", 7, "c"), "admin7-3.txt");
  EXPECT_EQ(decrypted("admin7.txt"), "a");
  EXPECT_TRUE(exchange.remove("admin7.txt"));
  EXPECT_EQ(exchange.writeList("admin", 7, "d"), "admin7.txt");
}

TEST_F(ExchangeFixture, RemoveRefusesPathsAndIgnoresMissingFiles) {
  testsupport::TempDir outside;
  ASSERT_TRUE(platform::writeFileAtomically(outside.path() / "victim.txt", "keep"));
  auto relative = "../" + outside.path().filename().string() + "/victim.txt";
  EXPECT_FALSE(exchange.remove(relative));
  EXPECT_TRUE(platform::readFile(outside.path() / "victim.txt").has_value());
  EXPECT_TRUE(exchange.remove("never-written.txt"));
}

TEST_F(ExchangeFixture, WrongRoadStillGivesTheName) {
  ExchangeDirectory wrong(dir.road() + "missing/", cipher, log);
  EXPECT_EQ(wrong.writeList("admin", 9, "x"), "admin9.txt");
}

TEST_F(ExchangeFixture, BacklogGrowsByOneLinePerAppend) {
  EXPECT_TRUE(exchange.appendBacklog("neworder|1"));
  EXPECT_TRUE(exchange.appendBacklog("neworder|2"));
  EXPECT_TRUE(exchange.appendBacklog("neworder|3"));
  EXPECT_EQ(decrypted("neworders.txt"), "neworder|1\r\nneworder|2\r\nneworder|3\r\n");
  EXPECT_EQ(fileCount(), 1u);
}

TEST_F(ExchangeFixture, DamagedBacklogIsSetAsideNotOverwritten) {
  ASSERT_TRUE(platform::writeFileAtomically(dir.road() + "neworders.txt", "12345678"));  // does not decrypt
  EXPECT_TRUE(exchange.appendBacklog("neworder|4"));
  EXPECT_EQ(decrypted("neworders.txt"), "neworder|4\r\n");
  EXPECT_EQ(platform::readFile(dir.road() + "neworders.txt.damaged-1324600000").value_or(""), "12345678");
  ASSERT_EQ(sink.lines().size(), 1u);
}

}  // namespace

namespace {

TEST_F(ExchangeFixture, TemporariesOfAnInterruptedWriteAreRemovedAtStart) {
  for (const char* name : {"neworders.txt.tmp123-0", "admin7.txt.tmp9-12", "neworders.txt", "page.html",
                           "notes.txt.tmp", "x.txt.tmp1-a"})
    ASSERT_TRUE(platform::writeFileAtomically(dir.road() + name, "x"));
  EXPECT_EQ(exchange.removeStaleTemporaries(), 2u);
  std::vector<std::string> left;
  for (auto& e : std::filesystem::directory_iterator(dir.path())) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"neworders.txt", "notes.txt.tmp", "page.html", "x.txt.tmp1-a"}));
}

}  // namespace
