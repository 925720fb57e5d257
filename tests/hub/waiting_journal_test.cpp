// The journal of work waiting for the database, on real files:
// what a stopped hub leaves is read back in order, a record a crash cut
// short is dropped without harming the next one, a file that does not
// decipher is set aside rather than overwritten, and an entry that cannot
// be written is not counted as kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "hub/core/clock.h"
#include "hub/core/hub_texts.h"
#include "hub/core/waiting_journal.h"
#include "protocol/payload_cipher.h"
#include "tests/support/hub_harness.h"
#include "tests/support/temp_dir.h"

namespace {

using hub::WaitingJournal;
namespace fs = std::filesystem;

struct JournalFixture : ::testing::Test {
  testsupport::TempDir dir;
  hub::ManualClock clock{1324600000};
  hubtest::RecordingLog sink;
  hub::HubLog log{clock, sink};
  proto::PayloadCipher cipher{hubtest::keyText()};
  std::string path = dir.road() + "waiting.journal";

  // What a hub starting now would find waiting.
  std::vector<std::pair<std::uint64_t, std::string>> reopened(const proto::PayloadCipher& with) {
    WaitingJournal j(path, with, log);
    std::vector<std::pair<std::uint64_t, std::string>> out;
    for (const auto& e : j.entries()) out.emplace_back(e.id, e.text);
    return out;
  }
  std::vector<std::pair<std::uint64_t, std::string>> reopened() { return reopened(cipher); }
  void appendRaw(const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
  }
};

using Waiting = std::vector<std::pair<std::uint64_t, std::string>>;

TEST_F(JournalFixture, WhatWaitsIsReadBackInOrderAndDoneEntriesStayDone) {
  {
    WaitingJournal j(path, cipher, log);
    ASSERT_TRUE(j.append("qrorder|1|d1"));
    ASSERT_TRUE(j.append("fhorder|2|sf\r\nx|SF1|d2"));  // a line break of a desk's text stays inside
    ASSERT_TRUE(j.append("qsorder|3|10.5|d3"));
    j.firstDone();
  }
  EXPECT_EQ(reopened(), (Waiting{{2, "fhorder|2|sf\r\nx|SF1|d2"}, {3, "qsorder|3|10.5|d3"}}));
  {
    WaitingJournal j(path, cipher, log);
    ASSERT_TRUE(j.append("qrorder|4|d4"));
    EXPECT_EQ(j.entries().back().id, 4u);  // ids go on from what was there
    j.firstDone();
    j.firstDone();
  }
  EXPECT_EQ(reopened(), (Waiting{{4, "qrorder|4|d4"}}));
  {
    WaitingJournal j(path, cipher, log);
    j.firstDone();
    EXPECT_FALSE(fs::exists(path));  // nothing waits: no file
  }
  EXPECT_TRUE(sink.lines().empty());
}

TEST_F(JournalFixture, ARecordCutShortByACrashIsDroppedAndTheNextOneIsWhole) {
  {
    WaitingJournal j(path, cipher, log);
    ASSERT_TRUE(j.append("qrorder|1|d1"));
  }
  appendRaw("0123abcd");  // the start of a record, no line end
  {
    WaitingJournal j(path, cipher, log);
    EXPECT_EQ(j.entries().size(), 1u);
    ASSERT_TRUE(j.append("qrorder|2|d2"));
  }
  EXPECT_EQ(reopened(), (Waiting{{1, "qrorder|1|d1"}, {2, "qrorder|2|d2"}}));
  EXPECT_TRUE(sink.lines().empty());
}

TEST_F(JournalFixture, AFileThatDoesNotDecipherIsSetAsideNotOverwritten) {
  const proto::PayloadCipher otherKey{"another key text"};
  {
    WaitingJournal j(path, otherKey, log);
    ASSERT_TRUE(j.append("qrorder|1|d1"));
  }
  appendRaw("not a record\n");
  const auto before = fs::file_size(path);
  EXPECT_EQ(reopened(), Waiting{});
  const std::string aside = path + ".damaged-1324600000";
  ASSERT_TRUE(fs::exists(aside));
  EXPECT_EQ(fs::file_size(aside), before);
  EXPECT_FALSE(fs::exists(path));
  ASSERT_EQ(sink.lines().size(), 1u);
  EXPECT_NE(sink.lines()[0].find(std::string(hub::text::kJournalDamagedPrefix) + aside), std::string::npos);
  // Read with its own key, what it holds is all there.
  fs::rename(aside, path);
  EXPECT_EQ(reopened(otherKey), (Waiting{{1, "qrorder|1|d1"}}));
}

TEST_F(JournalFixture, AnEntryThatCannotBeWrittenIsNotKept) {
  WaitingJournal j(dir.road() + "missing/waiting.journal", cipher, log);
  EXPECT_FALSE(j.append("qrorder|1|d1"));
  EXPECT_TRUE(j.empty());
  ASSERT_EQ(sink.lines().size(), 1u);
  EXPECT_NE(sink.lines()[0].find(std::string(hub::text::kExchangeWriteFailedPrefix)), std::string::npos);
}

}  // namespace
