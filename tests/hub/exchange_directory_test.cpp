/*
 * Exercises the directory through which the hub hands files to its desks: encrypted order lists
 * under names that cannot be guessed, and one backlog file that grows line by line. Two groups
 * check the pure naming rules without touching the disk, and the rest work on a real temporary
 * directory with a hand-driven clock. A list is written for one user, who alone may delete it;
 * otherwise it goes when that user has too many or when a sweep finds it too old. The last tests
 * cover what a damaged backlog or an interrupted write leaves behind.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>

#include "hub/core/clock.h"
#include "hub/core/exchange_directory.h"
#include "platform/files.h"
#include "protocol/payload_cipher.h"
#include "tests/support/hub_harness.h"
#include "tests/support/temp_dir.h"

namespace {

using hub::ExchangeDirectory;
using hubtest::RecordingLog;

// Members are constructed in the order written, and later ones are built from earlier ones: the
// log from clock and sink, the exchange from directory, cipher and log. Keep that order when
// adding members.
struct ExchangeFixture : ::testing::Test {
  testsupport::TempDir dir;
  // The clock moves only when a test advances it, so this number turns up unchanged in the name of
  // a damaged backlog.
  hub::ManualClock clock{1324600000};
  RecordingLog sink;
  hub::HubLog log{clock, sink};
  proto::PayloadCipher cipher{hubtest::keyText()};
  ExchangeDirectory exchange{dir.road(), cipher, log};

  std::string decrypted(const std::string& name) {
    auto bytes = platform::readFile(dir.road() + name);
    // The marker keeps a missing file apart from one that decrypts to an empty text.
    return bytes ? cipher.decrypt(*bytes) : "<missing>";
  }
  // Counts whatever is in the directory, so a leftover temporary is noticed as well.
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
  // Of two dots the second becomes an underscore, and so does each slash: "../" turns into ".__".
  // A single dot is kept.
  EXPECT_EQ(ExchangeDirectory::fileNamePart("../../etc/x"), ".__.__etc_x");
  EXPECT_EQ(ExchangeDirectory::fileNamePart("a\\b:c"), "a_b_c");
  EXPECT_EQ(ExchangeDirectory::fileNamePart("\x83\x5c"), "\x83\x5c");
  // A slash cannot be the second byte of a GBK character, so the lead byte does not protect it and
  // both bytes are replaced.
  EXPECT_EQ(ExchangeDirectory::fileNamePart("\x83/x"), "__x");
  // Whatever the user name, the result with an ending added must satisfy isBareName. The two rules
  // have to be changed together.
  for (std::string user : {"../../etc/x", "..", "a\\..\\b", "x/", "\x83/\x83..\x83/x"})
    EXPECT_TRUE(ExchangeDirectory::isBareName(ExchangeDirectory::fileNamePart(user) + "1.txt")) << user;
}

TEST_F(ExchangeFixture, ListIsWrittenEncryptedUnderUserCountAndARandomPart) {
  auto name = exchange.writeList("admin", 1324600000, "row1\r\n");
  ASSERT_TRUE(name.starts_with("admin1324600000-")) << name;
  EXPECT_TRUE(ExchangeDirectory::isListName(name)) << name;
  EXPECT_EQ(decrypted(name), "row1\r\n");
  EXPECT_EQ(fileCount(), 1u);  // no temporary left behind
}

TEST_F(ExchangeFixture, EmptyListIsAnEmptyFile) {
  auto name = exchange.writeList("admin", 5, "");
  // Read without decrypting: an empty list must be a file of zero bytes, not the encryption of an
  // empty text.
  EXPECT_EQ(platform::readFile(dir.road() + name).value_or("<missing>"), "");
}

TEST_F(ExchangeFixture, NamesOfTheSameUserAndSecondCannotBeGuessedFromEachOther) {
  std::set<std::string> randomParts;
  for (const char* text : {"a", "b", "c", "d"}) {
    const std::string name = exchange.writeList("admin", 7, text);
    EXPECT_EQ(decrypted(name), text);
    // The prefix "admin7-" is 7 characters long, so the random part starts at index 7. Four
    // different parts in the set show that user and count do not determine it.
    randomParts.insert(name.substr(std::string("admin7-").size(), ExchangeDirectory::kRandomHexDigits));
  }
  EXPECT_EQ(randomParts.size(), 4u);
  for (const auto& part : randomParts) EXPECT_EQ(part.find_first_not_of("0123456789abcdef"), std::string::npos) << part;
  // A list name needs something before the dash, exactly 32 lower-case hex digits after it, and
  // .txt at the very end. Capitals, a short number or a temporary's ending disqualify it, which
  // keeps the sweep away from other files.
  const std::pair<std::string, bool> table[] = {
      {"admin7.txt", false},
      {"admin7-2.txt", false},
      {"neworders.txt", false},
      {"admin7-0123456789abcdef0123456789abcdef.txt", true},
      {"-0123456789abcdef0123456789abcdef.txt", false},
      {"admin7-0123456789ABCDEF0123456789abcdef.txt", false},
      {"admin7-0123456789abcdef0123456789abcdef.txt.tmp1-2", false},
  };
  for (const auto& [name, list] : table) EXPECT_EQ(ExchangeDirectory::isListName(name), list) << name;
}

// A desk's plsdel names a file: only the lists written for that desk, not
// yet deleted, and the backlog may go.
TEST_F(ExchangeFixture, ADeskDeletesOnlyItsOwnListsAndTheBacklog) {
  const std::string mine = exchange.writeList("admin", 7, "mine");
  const std::string theirs = exchange.writeList("kefu1", 7, "theirs");
  for (const char* other : {".htaccess", "index.html", "neworders.txt.damaged-1324600000", "admin7.txt"})
    ASSERT_TRUE(platform::writeFileAtomically(dir.road() + other, "x"));
  ASSERT_TRUE(exchange.appendBacklog("neworder|1"));
  struct Case {
    std::string name;
    bool deleted;
  };
  const Case cases[] = {
      {theirs, false},  // kefu1 has not fetched it yet
      {".htaccess", false},
      {"index.html", false},
      {"neworders.txt.damaged-1324600000", false},
      {"admin7.txt", false},  // named like an old list, not written by this hub
      {mine, true},
      {"neworders.txt", true},
  };
  // Checks both the answer and the disk, since a refusal must also leave the file in place. The
  // order matters for what follows: mine is gone after this loop, while theirs has been refused to
  // admin and still exists.
  for (const auto& c : cases) {
    EXPECT_EQ(exchange.removeFetched("admin", c.name), c.deleted) << c.name;
    EXPECT_EQ(platform::readFile(dir.road() + c.name).has_value(), !c.deleted) << c.name;
  }
  // Deleted once: a second request for it (or one for kefu1) does not reach a file of that name.
  ASSERT_TRUE(platform::writeFileAtomically(dir.road() + mine, "planted"));
  EXPECT_FALSE(exchange.removeFetched("admin", mine));
  // The earlier refusal to admin did not use up kefu1's right to delete the list.
  EXPECT_TRUE(exchange.removeFetched("kefu1", theirs));
  EXPECT_FALSE(platform::readFile(dir.road() + theirs));
}

TEST_F(ExchangeFixture, RemoveRefusesPathsAndIgnoresMissingFiles) {
  testsupport::TempDir outside;
  ASSERT_TRUE(platform::writeFileAtomically(outside.path() / "victim.txt", "keep"));
  // Climbs out of the exchange directory towards a file that really exists, so a deletion would be
  // noticed.
  auto relative = "../" + outside.path().filename().string() + "/victim.txt";
  EXPECT_FALSE(exchange.removeFetched("admin", relative));
  EXPECT_TRUE(platform::readFile(outside.path() / "victim.txt").has_value());
  // True here means that the name was permitted and the file is gone, not that something was
  // deleted.
  EXPECT_TRUE(exchange.removeFetched("admin", "neworders.txt"));  // none there: no error
}

TEST_F(ExchangeFixture, ADeskKeepsAtMostTwentyUnfetchedListsTheOldestGoFirst) {
  std::vector<std::string> names;
  for (int i = 0; i < 25; ++i) names.push_back(exchange.writeList("admin", i, std::to_string(i)));
  const std::string other = exchange.writeList("kefu1", 0, "other");
  // Of 25 lists the newest 20 stay, so numbers 0 to 4 are gone and 5 to 24 remain. The limit is
  // per user: kefu1's single list brings the total to 21.
  for (int i = 0; i < 25; ++i) EXPECT_EQ(platform::readFile(dir.road() + names[i]).has_value(), i >= 5) << i;
  EXPECT_EQ(decrypted(other), "other");
  EXPECT_EQ(fileCount(), 21u);
  // A fetched one makes room: nothing more goes.
  EXPECT_TRUE(exchange.removeFetched("admin", names[5]));
  // After the fetch 19 lists were left, so this one makes 20 again and the next oldest, number 6,
  // stays.
  exchange.writeList("admin", 26, "26");
  EXPECT_TRUE(platform::readFile(dir.road() + names[6]).has_value());
}

TEST_F(ExchangeFixture, TheSweepTakesTheHubsListsOlderThanTenMinutesAndNothingElse) {
  using namespace std::chrono_literals;
  const std::string old = exchange.writeList("admin", 1, "old");
  // Puts the two lists five minutes apart. At the first sweep they are 5 and 0 minutes old, at the
  // second 10 and 5, at the third 15 and 10, so each sweep takes one file and an age of exactly
  // ten minutes is enough.
  clock.advance(5 * 60);
  const std::string young = exchange.writeList("admin", 2, "young");
  // Left by an earlier run, and other files, all last written 11 minutes ago.
  const std::string earlier = "kefu11324600000-0123456789abcdef0123456789abcdef.txt";
  const std::string earlierYoung = "kefu11324600000-fedcba9876543210fedcba9876543210.txt";
  // Files from an earlier run are judged by their last write time against the real clock, not by
  // the test's clock. That is why earlierYoung, written just now, survives although the manual
  // clock moves on by 15 minutes.
  const auto longAgo = std::filesystem::file_time_type::clock::now() - 11min;
  for (const std::string& other : {earlier, earlierYoung, std::string("neworders.txt"), std::string("admin7.txt"),
                                   std::string("index.html"), std::string("neworders.txt.damaged-1")}) {
    ASSERT_TRUE(platform::writeFileAtomically(dir.road() + other, "x"));
    if (other != earlierYoung) std::filesystem::last_write_time(dir.road() + other, longAgo);
  }
  EXPECT_EQ(exchange.sweep(), 1u);  // the earlier run's old list only
  clock.advance(5 * 60);
  EXPECT_EQ(exchange.sweep(), 1u);
  EXPECT_FALSE(platform::readFile(dir.road() + old));
  EXPECT_EQ(decrypted(young), "young");
  clock.advance(5 * 60);
  EXPECT_EQ(exchange.sweep(), 1u);
  std::vector<std::string> left;
  for (auto& e : std::filesystem::directory_iterator(dir.path())) left.push_back(e.path().filename().string());
  // Directory iteration has no defined order, so the names are sorted before they are compared.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"admin7.txt", "index.html", earlierYoung, "neworders.txt",
                                            "neworders.txt.damaged-1"}));
  // A swept list is no longer the desk's to delete.
  EXPECT_FALSE(exchange.removeFetched("admin", young));
}

TEST_F(ExchangeFixture, WrongRoadStillGivesTheName) {
  ExchangeDirectory wrong(dir.road() + "missing/", cipher, log);
  // The directory does not exist, so nothing can be written, but the caller still gets a name to
  // pass on.
  EXPECT_TRUE(wrong.writeList("admin", 9, "x").starts_with("admin9-"));
}

TEST_F(ExchangeFixture, BacklogGrowsByOneLinePerAppend) {
  EXPECT_TRUE(exchange.appendBacklog("neworder|1"));
  EXPECT_TRUE(exchange.appendBacklog("neworder|2"));
  EXPECT_TRUE(exchange.appendBacklog("neworder|3"));
  // The three appends must decrypt as one text, so each append has to keep the earlier lines and
  // cannot simply add a separately encrypted piece.
  EXPECT_EQ(decrypted("neworders.txt"), "neworder|1\r\nneworder|2\r\nneworder|3\r\n");
  EXPECT_EQ(fileCount(), 1u);
}

TEST_F(ExchangeFixture, DamagedBacklogIsSetAsideNotOverwritten) {
  ASSERT_TRUE(platform::writeFileAtomically(dir.road() + "neworders.txt", "12345678"));  // does not decrypt
  EXPECT_TRUE(exchange.appendBacklog("neworder|4"));
  EXPECT_EQ(decrypted("neworders.txt"), "neworder|4\r\n");
  // The old bytes are kept unchanged under a name ending in the clock's seconds, and the backlog
  // starts afresh with the new line alone. The single log line tells the operator.
  EXPECT_EQ(platform::readFile(dir.road() + "neworders.txt.damaged-1324600000").value_or(""), "12345678");
  ASSERT_EQ(sink.lines().size(), 1u);
}

}  // namespace

namespace {

TEST_F(ExchangeFixture, TemporariesOfAnInterruptedWriteAreRemovedAtStart) {
  // A temporary is recognised by .txt or .journal, then .tmp, digits, a dash and digits. Four of
  // the eleven names fit. The near misses must stay: notes.txt.tmp has no numbers, x.txt.tmp1-a
  // ends in a letter and y.journal.tmp2- has nothing after the dash.
  for (const char* name : {"neworders.txt.tmp123-0", "admin7.txt.tmp9-12", "orderchanges.journal.tmp77-3",
                           "neworders.journal.tmp5-0", "neworders.txt", "page.html", "notes.txt.tmp", "x.txt.tmp1-a",
                           "orderchanges.journal", "neworders.journal.tmp", "y.journal.tmp2-"})
    ASSERT_TRUE(platform::writeFileAtomically(dir.road() + name, "x"));
  EXPECT_EQ(exchange.removeStaleTemporaries(), 4u);
  std::vector<std::string> left;
  for (auto& e : std::filesystem::directory_iterator(dir.path())) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"neworders.journal.tmp", "neworders.txt", "notes.txt.tmp",
                                            "orderchanges.journal", "page.html", "x.txt.tmp1-a", "y.journal.tmp2-"}));
}

}  // namespace
