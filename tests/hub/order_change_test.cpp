// An order change as the journal keeps it: its time, user and request come
// back as they went in, whatever bytes the user name holds.
#include <gtest/gtest.h>

#include "hub/core/order_change.h"
#include "protocol/messages.h"

namespace {

namespace msg = proto::msg;

TEST(OrderChange, AJournalEntryGivesBackItsTimeUserAndRequest) {
  const struct {
    std::int64_t at;
    std::string user, request;
  } cases[] = {
      {1324700000, "kefu1", msg::buildConfirm("1")},
      {0, "", msg::buildReceipt("2", "9.5")},
      // A GBK name whose trail bytes are "|", a blank, digits.
      {-5, "\xd5\x7c 12 \xb0\x20", msg::buildShip("3", "EMS 1", "E 2")},
  };
  for (const auto& c : cases) {
    const auto parts = hub::parseJournalEntry(hub::journalEntry(c.at, c.user, c.request));
    ASSERT_TRUE(parts) << c.request;
    EXPECT_EQ(parts->at, c.at);
    EXPECT_EQ(parts->user, c.user);
    EXPECT_EQ(parts->request, c.request);
  }
}

TEST(OrderChange, DamagedEntriesAndOtherRequestsAreNoChange) {
  for (std::string_view entry : {"", "12", "12 ", "12 5 ab", "x 1 a", "12 -1 a", "12 99999999999999999999 a"})
    EXPECT_FALSE(hub::parseJournalEntry(entry)) << entry;
  EXPECT_TRUE(hub::OrderChange::fromRequest(msg::buildConfirm("1"), "u", 1));
  EXPECT_FALSE(hub::OrderChange::fromRequest(msg::buildConfirm("1") + "x", "u", 1));  // digest
  EXPECT_FALSE(hub::OrderChange::fromRequest(msg::buildOrderInfo("1"), "u", 1));
  EXPECT_FALSE(hub::OrderChange::fromRequest(msg::buildCheckOrders(1, 2, "-1"), "u", 1));
  const auto ship = hub::OrderChange::fromRequest(msg::buildShip("7", "EMS", "EA1"), "kefu2", 42);
  ASSERT_TRUE(ship);
  EXPECT_EQ(ship->command, msg::DeskCommand::Ship);
  EXPECT_EQ(ship->text(), "fhorder|7|EMS|EA1");
  EXPECT_EQ(ship->user, "kefu2");
  EXPECT_EQ(ship->at, 42);
}

}  // namespace
