/*
 * Checks the "|"-separated texts that a desk and the hub exchange, byte for byte as the builders
 * write them. A built text goes to a recogniser, which looks only at the leading token, and then
 * to a checker or parser. Those with a fixed layout demand an exact piece count, and
 * digest-bearing requests must also match an MD5 of what stands before the digest. GBK characters
 * whose second byte is 0x7C recur in the samples, because a split that ignored character bounds
 * would cut them in two. The tests share no mutable state.
 */
#include "protocol/messages.h"

#include <gtest/gtest.h>

#include "tests/protocol/test_bytes.h"

#include "protocol/digest.h"
#include "protocol/gbk_text.h"

using namespace proto;
using namespace proto::msg;

namespace {

using prototest::kYi;


// The digest covers the text before its own separator: buildConfirm("1024") hashes "qrorder|1024",
// without the final bar. The file deletion, chat, roster and heartbeat requests carry no digest.
TEST(DeskMessages, ExactTextsAndDigests) {
  EXPECT_EQ(buildConfirm("1024"), "qrorder|1024|" + md5Hex("qrorder|1024"));
  EXPECT_EQ(buildLogin("bob", "pw"), "velmorlogin|bob|pw|" + md5Hex("velmorlogin|bob|pw"));
  EXPECT_EQ(buildCheckOrders(-57600, 28799, "-1"),
            "checkorders|-57600|28799|-1|" + md5Hex("checkorders|-57600|28799|-1"));
  EXPECT_EQ(buildShip("7", "EMS", "EA1"), "fhorder|7|EMS|EA1|" + md5Hex("fhorder|7|EMS|EA1"));
  EXPECT_EQ(buildReceipt("7", "99.9"), "qsorder|7|99.9|" + md5Hex("qsorder|7|99.9"));
  EXPECT_EQ(buildOrderInfo("7"), "orderinfo|7|" + md5Hex("orderinfo|7"));
  EXPECT_EQ(buildPlsDel("neworders.txt"), "plsdel|neworders.txt");
  EXPECT_EQ(buildChat("hi"), "chat|hi");
  EXPECT_EQ(buildRecordOnlineRequest(), "recordonline|");
  // Without a user name the bar still has to be written, since the recogniser does not accept a
  // bare "ihere".
  EXPECT_EQ(buildHeartbeat(""), "ihere|");
  EXPECT_EQ(buildHeartbeat("bob"), "ihere|bob");
}

// Every request with a digest: built, recognised and checked with its count.
TEST(DeskMessages, PieceCountsAndRequestCheck) {
  // An empty password must still count as a piece, and a GBK value ending in 0x7C must not add
  // one. With the empty password the pieces are the token, "bob", an empty one and the digest, so
  // four.
  const struct {
    std::string text;
    DeskCommand command;
    std::size_t pieces;
  } cases[] = {
      {buildLogin("bob", "pw"), DeskCommand::Login, kLoginPieces},
      {buildLogin("\xd5\xc5" + kYi, kYi), DeskCommand::Login, kLoginPieces},
      {buildLogin("bob", ""), DeskCommand::Login, kLoginPieces},
      {buildCheckOrders(1, 2, "101"), DeskCommand::CheckOrders, kCheckOrdersPieces},
      {buildOrderInfo("1024"), DeskCommand::OrderInfo, kOrderInfoPieces},
      {buildConfirm("1024"), DeskCommand::Confirm, kConfirmPieces},
      {buildShip("1024", "\xd6\xd0\xcd\xa8" + kYi, "ZT" + kYi), DeskCommand::Ship, kShipPieces},
      {buildReceipt("1024", "0"), DeskCommand::Receipt, kReceiptPieces},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(recognizeDeskCommand(c.text), c.command);
    EXPECT_EQ(requestPieces(c.command), c.pieces);
    const auto pieces = checkRequest(c.text, c.pieces);
    ASSERT_TRUE(pieces.has_value());
    EXPECT_EQ(pieces->size(), c.pieces);
    // Joining restores the text only if the split lost no byte and kept the empty pieces.
    EXPECT_EQ(joinPieces(*pieces, 0, c.pieces), c.text);
    // The count is exact: one more or one fewer is refused even though the digest itself is right.
    EXPECT_FALSE(checkRequest(c.text, c.pieces + 1).has_value());
    EXPECT_FALSE(checkRequest(c.text, c.pieces - 1).has_value());
    // Any damaged byte fails the digest.
    std::string damaged = c.text;
    // A third of the way in falls in a field, a separator or the digest, depending on the case.
    // buildConfirm("1024") has 13 + 32 = 45 bytes, so index 15 is hit, the third digit of the
    // digest.
    damaged[damaged.size() / 3] ^= 0x01;
    EXPECT_FALSE(checkRequest(damaged, c.pieces).has_value());
    std::string upperDigest = c.text;
    // An MD5 in hexadecimal takes 32 characters, so this loop touches the digest and leaves the
    // fields as they were.
    for (std::size_t i = upperDigest.size() - 32; i < upperDigest.size(); ++i)
      upperDigest[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(upperDigest[i])));
    // The digest is compared with case. One that happens to hold no letter is unchanged by
    // upper-casing and stays valid, so a refusal is expected only when the text really differs.
    if (upperDigest != c.text) {
      EXPECT_FALSE(checkRequest(upperDigest, c.pieces).has_value());
    }
  }
}

TEST(DeskMessages, MalformedRequests) {
  // A password with "|" gives 5 pieces; a login is then refused.
  EXPECT_FALSE(checkRequest(buildLogin("bob", "p|w"), kLoginPieces).has_value());
  EXPECT_FALSE(checkRequest("", kLoginPieces).has_value());
  // This text and the next have two pieces where three are needed, as the bar at the end of the
  // second adds none.
  EXPECT_FALSE(checkRequest("qrorder|1024", kConfirmPieces).has_value());
  EXPECT_FALSE(checkRequest("qrorder|1024|", kConfirmPieces).has_value());
  // The count is right and the digest is well formed, but it belongs to another order number.
  EXPECT_FALSE(checkRequest("qrorder|1024|" + md5Hex("qrorder|1025"), kConfirmPieces).has_value());
  // A trailing separator adds no piece, so the check still holds.
  EXPECT_TRUE(checkRequest(buildConfirm("1024") + "|", kConfirmPieces).has_value());
  // A count of 0 leaves no piece that could hold a digest, and is refused.
  EXPECT_FALSE(checkRequest("x", 0).has_value());
}

// The search text comes back byte for byte, "|" and GBK trail bytes 0x7C
// and 0x5C included; a damaged or foreign text gives none.
TEST(DeskMessages, FindOrdersCarriesAnyText) {
  // The last sample puts a real bar right after a character ending in 0x5C, and follows it with
  // one ending in 0x7C.
  const std::string texts[] = {"13800000000", "a|b", "|", "a|", "|a", "", kYi, "\x83\x7c\x81\x5c|" + kYi + "%_'"};
  for (const auto& t : texts) {
    const std::string built = buildFindOrders(t);
    EXPECT_EQ(built, "findorders|" + t + "|" + md5Hex("findorders|" + t)) << t;
    // An empty search text comes back as an optional holding "", which is not the same as the
    // nullopt of a refused request.
    EXPECT_EQ(parseFindOrders(built), std::optional<std::string>(t)) << t;
    std::string damaged = built;
    // The digest takes the last 32 bytes, so 40 from the end lies before it. With the 11-digit
    // number that is index 15, inside the search text; with the empty text it is index 4, inside
    // the token.
    damaged[damaged.size() - 40] ^= 0x01;
    EXPECT_EQ(parseFindOrders(damaged), std::nullopt) << t;
  }
  // The digest is right here, but a single bar leaves no place for a search text between token and
  // digest.
  EXPECT_EQ(parseFindOrders("findorders|" + md5Hex("findorders")), std::nullopt);
  EXPECT_EQ(parseFindOrders("findorders|x|" + md5Hex("findorders|y")), std::nullopt);
  // A valid digest is not enough: the token must be that of a search.
  EXPECT_EQ(parseFindOrders(buildCheckOrders(1, 2, "3")), std::nullopt);
}

// The bar is part of the token, so a bare "ihere" or "findorders" is not recognised. Case and a
// leading space matter too. Neither digest nor piece count is looked at, which is why
// "velmorlogin|a|b|c" counts as a login until checkRequest sees it.
TEST(DeskMessages, RecognitionOrder) {
  const struct {
    std::string text;
    DeskCommand command;
  } cases[] = {
      {"velmorlogin|a|b|c", DeskCommand::Login},   {"checkorders|", DeskCommand::CheckOrders},
      {"plsdel|x.txt", DeskCommand::PlsDel},       {"orderinfo|1|d", DeskCommand::OrderInfo},
      {"chat|hello", DeskCommand::Chat},           {"recordonline|", DeskCommand::RecordOnline},
      {"qrorder|1|d", DeskCommand::Confirm},       {"fhorder|1|a|b|d", DeskCommand::Ship},
      {"qsorder|1|0|d", DeskCommand::Receipt},     {"ihere|bob", DeskCommand::Heartbeat},
      {"ihere", DeskCommand::None},                {"", DeskCommand::None},
      {"CHAT|x", DeskCommand::None},               {" chat|x", DeskCommand::None},
      {"loginok|x", DeskCommand::None},            {"recordonline", DeskCommand::None},
      {"findorders|x|d", DeskCommand::FindOrders}, {"findorders", DeskCommand::None},
  };
  for (const auto& c : cases) EXPECT_EQ(recognizeDeskCommand(c.text), c.command) << c.text;
}

TEST(HubMessages, ExactTexts) {
  EXPECT_EQ(buildLoginOk(), "loginok|\xb5\xc7\xc2\xbd\xb3\xc9\xb9\xa6");
  EXPECT_EQ(buildMsg(kTextIncomplete), "msg|\xca\xfd\xbe\xdd\xb2\xbb\xcd\xea\xd5\xfb");
  EXPECT_EQ(kTextWrongPassword, "\xc3\xdc\xc2\xeb\xb4\xed\xce\xf3");
  EXPECT_EQ(kTextNoSuchUser, "\xce\xde\xb4\xcb\xd3\xc3\xbb\xa7");
  EXPECT_EQ(kTextNotShipped, "\xce\xb4\xb7\xa2\xbb\xf5");
  EXPECT_EQ(buildOrdersList("bob123.txt"), "orderslist|bob123.txt");
  EXPECT_EQ(buildOrderInfoReply("bob123.txt"), "orderinfo|bob123.txt");
  EXPECT_EQ(buildChatRelay("09:05:07", "bob", "hi"), "chat|[09:05:07]|bob|hi");
  // Each name is followed by a bar, the last one included, so an empty roster is the token alone.
  EXPECT_EQ(buildRoster({"a", "b", "c"}), "recordonline|a|b|c|");
  EXPECT_EQ(buildRoster({}), "recordonline|");
  EXPECT_EQ(buildYouHere(), "youhere|");
  // A full row and a bare order number travel under the same token. Only the piece count, checked
  // by parseNewOrder, tells them apart.
  EXPECT_EQ(buildNewOrder("r"), "neworder|r");
  EXPECT_EQ(buildNewOrderNotice("2012010312345"), "neworder|2012010312345");
}

// Some tokens, such as "orderinfo|" and "chat|", serve both directions, so the receiving side must
// pick the recogniser that belongs to it.
TEST(HubMessages, RecognitionOrder) {
  const struct {
    std::string text;
    HubCommand command;
  } cases[] = {
      {buildLoginOk(), HubCommand::LoginOk},         {"msg|x", HubCommand::Msg},
      {"neworder|r", HubCommand::NewOrder},          {"orderslist|f", HubCommand::OrdersList},
      {"orderinfo|f", HubCommand::OrderInfo},        {"chat|[1]|a|b", HubCommand::Chat},
      {"recordonline|a|", HubCommand::RecordOnline}, {"youhere|", HubCommand::YouHere},
      {"orderchanged|u|r", HubCommand::OrderChanged}, {"orderchange|u|r", HubCommand::None},
      {"youhere", HubCommand::None},                 {"ok", HubCommand::None},
      {"", HubCommand::None},                        {"Msg|x", HubCommand::None},
  };
  for (const auto& c : cases) EXPECT_EQ(recognizeHubCommand(c.text), c.command) << c.text;
}

// The token is removed wherever it occurs, not just at the start: "msg|a msg|b" loses both and
// leaves "a b". A payload that contains its own token therefore does not arrive unchanged.
TEST(HubMessages, PayloadsLoseEveryToken) {
  EXPECT_EQ(payloadOf("msg|\xc3\xdc\xc2\xeb\xb4\xed\xce\xf3", kMsg), "\xc3\xdc\xc2\xeb\xb4\xed\xce\xf3");
  EXPECT_EQ(payloadOf("msg|a msg|b", kMsg), "a b");
  EXPECT_EQ(payloadOf("orderslist|bob1.txt", kOrdersList), "bob1.txt");
  EXPECT_EQ(payloadOf("neworder|2012neworder|1", kNewOrder), "20121");
}

// The three pieces are time, sender and text, counted once the token is gone. A bar in the text
// makes four and the line is refused, while "say chat|x" loses the inner token, and its bar with
// it, and passes as "say x".
TEST(HubMessages, ChatRelayNeedsThreePieces) {
  const struct {
    std::string text;
    bool ok;
    std::string sender, body;
  } cases[] = {
      {buildChatRelay("09:05:07", "bob", "hi"), true, "bob", "hi"},
      {buildChatRelay("09:05:07", "bob", kYi + kYi), true, "bob", kYi + kYi},
      {buildChatRelay("09:05:07", "bob", "say chat|x"), true, "bob", "say x"},
      {buildChatRelay("09:05:07", "bob", "a|b"), false, "", ""},
      {buildChatRelay("09:05:07", "bob", ""), false, "", ""},  // trailing "|" adds no piece
      {"chat|", false, "", ""},
      {"chat|[09:05:07]|bob", false, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto line = parseChatRelay(c.text);
    ASSERT_EQ(line.has_value(), c.ok);
    // A refused line holds no value, so the checks below must not dereference it.
    if (!c.ok) continue;
    EXPECT_EQ(line->bracketedTime, "[09:05:07]");
    EXPECT_EQ(line->sender, c.sender);
    EXPECT_EQ(line->text, c.body);
  }
}

TEST(HubMessages, RosterRoundTrip) {
  using Names = std::vector<std::string>;
  const Names names{"a", "\xd5\xc5" + kYi, "c"};
  // The bar after the last name adds no piece, so three names come back as three.
  EXPECT_EQ(parseRoster(buildRoster(names)), names);
  EXPECT_EQ(parseRoster(buildRoster({})), Names{});
  // An empty name between two bars is kept; only the end of the text gives none.
  EXPECT_EQ(parseRoster("recordonline|a||b|"), (Names{"a", "", "b"}));
}

TEST(HubMessages, NewOrderNeedsTwentySixPieces) {
  OrderSummary o;
  // Each field holds its own index, so a field that was dropped or swapped shows up in the
  // comparison.
  for (std::size_t i = 0; i < OrderSummary::kFieldCount; ++i) o.fields[i] = std::to_string(i);
  o[OrderField::Tel] = "";
  o[OrderField::Address] = kYi;
  const std::string text = buildNewOrder(o.toRow());
  // The token and 25 fields make 26 pieces.
  EXPECT_EQ(splitText(text).size(), kNewOrderPieces);
  const auto back = parseNewOrder(text);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->fields, o.fields);
  EXPECT_FALSE(parseNewOrder(text + "|x").has_value());
  // Cutting at the last bar removes the final field and leaves 25 pieces.
  EXPECT_FALSE(parseNewOrder(text.substr(0, text.rfind('|'))).has_value());
  // The count is still 26 here; the token no longer stands at the start.
  EXPECT_FALSE(parseNewOrder("x" + text).has_value());
  o[OrderField::Address] = "a|b";
  // toRow writes the bar as it is, which makes 27 pieces. Fields have to go through sanitizeField
  // before a row is built.
  EXPECT_FALSE(parseNewOrder(buildNewOrder(o.toRow())).has_value());
}

// "orderchanged|" shares its first letters with "orderslist|" and "orderinfo|", but a token
// matches only as a whole.
TEST(HubMessages, OrderChangedIsIgnoredByADeskThatKnowsOnlyTheOriginalTokens) {
  // Such a desk takes the first token the text begins with, and ignores the rest.
  for (std::string_view original : {kLoginOk, kMsg, kNewOrder, kOrdersList, kOrderInfo, kChat, kRecordOnline, kYouHere})
    EXPECT_FALSE(hasToken(buildOrderChanged("kefu2", "r"), original)) << original;
}

TEST(HubMessages, OrderChangedCarriesItsUserAndTheTwentyFiveFields) {
  OrderSummary o;
  for (std::size_t i = 0; i < OrderSummary::kFieldCount; ++i) o.fields[i] = std::to_string(i);
  o[OrderField::Address] = kYi;
  const std::string text = buildOrderChanged("kefu2", o.toRow());
  EXPECT_EQ(text.substr(0, 19), "orderchanged|kefu2|");
  // The token, the user and 25 fields make 27 pieces.
  EXPECT_EQ(splitText(text).size(), kOrderChangedPieces);
  const auto back = parseOrderChanged(text);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->user, "kefu2");
  EXPECT_EQ(back->order.fields, o.fields);
  // A "|" in the name would shift every field.
  const auto barred = parseOrderChanged(buildOrderChanged("ke|fu", o.toRow()));
  ASSERT_TRUE(barred.has_value());
  // buildOrderChanged replaces the bar by a two-byte character, which keeps the count at 27. The
  // literal is split because "f" is a hexadecimal digit and would otherwise be read into the
  // escape before it.
  EXPECT_EQ(barred->user, "ke\xa3\xfc" "fu");
  EXPECT_FALSE(parseOrderChanged(text + "|x").has_value());
  EXPECT_FALSE(parseOrderChanged(text.substr(0, text.rfind('|'))).has_value());
  EXPECT_FALSE(parseOrderChanged(buildNewOrder(o.toRow())).has_value());
}

}  // namespace
