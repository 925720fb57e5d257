// The session dispatcher through real desk connections: login and its
// refusals, the roster, chat, heartbeat, leaving and the console's kick.
#include <gtest/gtest.h>

#include "hub/core/hub_texts.h"
#include "protocol/digest.h"
#include "protocol/messages.h"
#include "tests/support/hub_harness.h"

namespace {

using namespace std::chrono_literals;

using hubtest::gbk;
using hubtest::HubHarness;
namespace msg = proto::msg;
namespace text = hub::text;

std::string s(std::string_view v) { return std::string(v); }

struct SessionTest : ::testing::Test {
  void SetUp() override { OD_REQUIRE_MYSQL(); }
};

TEST_F(SessionTest, LoginRefusalsAndTheirLogLines) {
  HubHarness h;
  h.db().addAdmin("admin", "secret");
  h.db().addAdmin("twin", "a");
  h.db().addAdmin("twin", "b");
  // An account whose stored digest is not lower-case hex never logs in.
  h.db().insert("ecs_admin_user", {{"user_name", "upper"}, {"password", "5EBE2294ECD0E0F08EAB7690D2A6EE69"},
                                   {"action_list", ""}, {"nav_list", ""}, {"agency_id", "0"}});
  auto desk = h.connect();
  EXPECT_EQ(desk->login("admin", "wrong").value_or(""), gbk("msg|密码错误"));
  EXPECT_EQ(desk->login("nobody", "secret").value_or(""), gbk("msg|无此用户"));
  EXPECT_EQ(desk->login("twin", "a").value_or(""), gbk("msg|无此用户"));
  EXPECT_EQ(desk->login("upper", "secret").value_or(""), gbk("msg|密码错误"));
  // The connection stayed open all along: the right password still works on it.
  EXPECT_EQ(desk->login("admin", "secret").value_or(""), gbk("loginok|登陆成功"));
  HubHarness::settle(*desk);
  // A refusal names the user and the address it came from.
  EXPECT_EQ(h.logTexts(), (std::vector<std::string>{s(text::kDbConnected),
                                                     "  admin" + s(text::kWrongPasswordLog) + " (127.0.0.1)",
                                                     "  nobody" + s(text::kNoSuchUserLog) + " (127.0.0.1)",
                                                     "  twin" + s(text::kNoSuchUserLog) + " (127.0.0.1)",
                                                     "  upper" + s(text::kWrongPasswordLog) + " (127.0.0.1)",
                                                     "  admin" + s(text::kLoggedInSuffix)}));
  EXPECT_EQ(h.roster().lastNames(), std::vector<std::string>{"admin"});
}

TEST_F(SessionTest, AnswersCarryTheRequestsIdOtherMessagesTheConnectionsCount) {
  HubHarness h;
  h.db().addAdmin("admin", "pw");
  auto desk = h.connect();
  const std::string count = std::to_string(proto::countFromTime({2012, 1, 3, 9, 5, 7}));
  // The desk's ids run 0011, 0012, ...; the hub's own count on a connection 0006, 0007, ...
  struct Case {
    std::string request, answer, id;  // answer: its beginning, for a list's name
  };
  const Case cases[] = {
      {msg::buildLogin("admin", "x"), gbk("msg|密码错误"), "0011"},
      {msg::buildLogin("admin", "pw"), gbk("loginok|登陆成功"), "0006"},  // by connection number
      {msg::buildRecordOnlineRequest(), "recordonline|admin|", "0007"},
      {msg::buildHeartbeat("admin"), "youhere|", "0014"},
      {msg::buildChat("hi"), "chat|[09:05:07]|admin|hi", "0008"},
      {msg::buildConfirm("1|x"), gbk("msg|数据不完整"), "0016"},
      {msg::buildCheckOrders(0, 10, "-1"), "orderslist|admin" + count + "-", "0017"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(desk->send(c.request));
    auto a = desk->nextArrival();
    ASSERT_TRUE(a) << c.request;
    EXPECT_EQ(a->text.substr(0, c.answer.size()), c.answer);
    EXPECT_EQ(a->id, c.id) << c.answer;
  }
}

TEST_F(SessionTest, DamagedLoginsAreAnsweredAndClosed) {
  HubHarness h;
  h.db().addAdmin("admin", "pw");
  struct Case {
    std::string message;
    std::string_view log;
  };
  const Case cases[] = {
      {msg::buildLogin("admin", "p|w"), text::kLoginPiecesClosed},  // a "|" in the password: 5 pieces
      {"velmorlogin|admin|pw", text::kLoginPiecesClosed},
      {"velmorlogin|admin|pw|" + proto::md5Hex("velmorlogin|admin|px"), text::kLoginDigestClosed},
  };
  for (const auto& c : cases) {
    h.log().clear();
    auto desk = h.connect();
    ASSERT_TRUE(desk->send(c.message));
    EXPECT_EQ(desk->next().value_or(""), gbk("msg|数据不完整")) << c.message;
    EXPECT_TRUE(desk->waitDisconnected()) << c.message;
    EXPECT_TRUE(h.log().waitForCount(1));
    EXPECT_EQ(h.logTexts(), std::vector<std::string>{s(c.log)}) << c.message;
  }
  EXPECT_TRUE(h.service().rosterSnapshot().empty());
}

TEST_F(SessionTest, ADamagedLoginFromALoggedInDeskTakesItOffTheRoster) {
  HubHarness h;
  auto a = h.loggedIn("a");
  auto b = h.loggedIn("b");
  h.log().clear();
  ASSERT_TRUE(a->send("velmorlogin|a|pw"));
  EXPECT_TRUE(a->waitDisconnected());
  EXPECT_TRUE(h.log().waitForCount(1));
  EXPECT_EQ(h.logTexts(), std::vector<std::string>{s(text::kLoginPiecesClosed)});
  ASSERT_EQ(h.service().rosterSnapshot().size(), 1u);
  EXPECT_EQ(h.service().rosterSnapshot()[0].userName, "b");
  EXPECT_EQ(h.roster().lastNames(), std::vector<std::string>{"b"});
  EXPECT_TRUE(b->quietUntilHeartbeat());  // the hub closed it: no roster message
}

// Guesses slow down: after five refusals of one name within ten minutes
// the next refusal is answered after 1 s of the hub's clock, the one after
// after 2 s, and so on; the hub serves the others meanwhile, and the
// waiting connection stays a stranger. The right password, checked on its
// turn, logs in and clears the name's count.
TEST_F(SessionTest, RefusedLoginsMakeTheNextOnesOfThatNameWaitEverLonger) {
  HubHarness h;
  h.db().addAdmin("kefu1", "secret");
  auto colleague = h.loggedIn("kefu2");
  auto guesser = h.connect();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(guesser->login("kefu1", "guess").value_or(""), gbk("msg|密码错误")) << i;
  const auto heldFor = [&](testsupport::DeskPeer& desk, int seconds) {
    EXPECT_TRUE(h.waitHeldLogins(1));
    for (int waited = 0; waited < seconds; ++waited) {
      // Everything the desk sent has been handled once the colleague's heartbeat is.
      HubHarness::settle(*colleague);
      EXPECT_TRUE(desk.silent(50ms)) << "answered after " << waited << " of " << seconds << " s";
      h.clock().advance(1);
    }
    return desk.next().value_or("<nothing>");
  };
  ASSERT_TRUE(guesser->send(msg::buildLogin("kefu1", "guess")));
  ASSERT_TRUE(h.waitHeldLogins(1));
  ASSERT_TRUE(guesser->send(msg::buildHeartbeat("kefu1")));  // a stranger's: never answered
  ASSERT_TRUE(guesser->send(msg::buildLogin("kefu1", "secret")));  // one login at a time: dropped
  EXPECT_EQ(heldFor(*guesser, 1), gbk("msg|密码错误"));
  ASSERT_TRUE(guesser->send(msg::buildLogin("kefu1", "guess")));
  EXPECT_EQ(heldFor(*guesser, 2), gbk("msg|密码错误"));
  EXPECT_EQ(h.service().rosterSnapshot().size(), 1u);
  // The right password on its turn: in at once.
  EXPECT_EQ(guesser->login("kefu1", "secret").value_or("<nothing>"), gbk("loginok|登陆成功"));
  HubHarness::settle(*guesser);
  EXPECT_EQ(h.roster().lastNames(), (std::vector<std::string>{"kefu2", "kefu1"}));
  // The count was cleared: the next check of the name is not held.
  auto again = h.connect();
  EXPECT_EQ(again->login("kefu1", "secret").value_or(""), gbk("loginok|登陆成功"));
  const auto lines = h.log().lines();  // stamped with the moved clock
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[lines.size() - 3].substr(19),
            "  kefu1" + s(text::kWrongPasswordLog) + " (127.0.0.1), 2" + s(text::kAnsweredAfterSuffix));
}

// Guesses sent on many connections at once take turns, as if they had been
// sent in a row: a guess at most 2 s from its turn waits for it, one
// further off is told at once when to try again, unchecked.
TEST_F(SessionTest, GuessesInParallelTakeTurnsAndTheRestHearWhenToTryAgain) {
  HubHarness h;
  h.db().addAdmin("kefu1", "secret");
  auto colleague = h.loggedIn("kefu2");
  auto first = h.connect();
  for (int i = 0; i < 5; ++i) ASSERT_EQ(first->login("kefu1", "guess").value_or(""), gbk("msg|密码错误"));
  std::vector<std::unique_ptr<testsupport::DeskPeer>> guessers;
  for (int i = 0; i < 2; ++i) {
    guessers.push_back(h.connect());
    ASSERT_TRUE(guessers.back()->send(msg::buildLogin("kefu1", "guess")));
    ASSERT_TRUE(h.waitHeldLogins(i + 1));  // the first's answer, the second's check
  }
  // The third's turn would be 3 s away (2 s after the second's): not checked.
  auto third = h.connect();
  EXPECT_EQ(third->login("kefu1", "secret").value_or("<nothing>"),
            msg::buildMsg(s(text::kTooManyTriesPrefix) + "3" + s(text::kTooManyTriesSuffix)));
  EXPECT_TRUE(h.log().waitForLine("  kefu1" + s(text::kTooManyTriesLog) + " (127.0.0.1)"));
  // Answered after 1 s and 2 s.
  const int answeredAt[] = {1, 2};
  int at = 0;
  for (int i = 0; i < 2; ++i) {
    for (; at < answeredAt[i]; ++at) {
      HubHarness::settle(*colleague);
      for (int j = i; j < 2; ++j) EXPECT_TRUE(guessers[j]->silent(50ms)) << j << " at " << at << " s";
      h.clock().advance(1);
    }
    EXPECT_EQ(guessers[i]->next().value_or("<nothing>"), gbk("msg|密码错误")) << i;
  }
  // 1 s from its turn now: the right password waits for it and gets in.
  ASSERT_TRUE(third->send(msg::buildLogin("kefu1", "secret")));
  ASSERT_TRUE(h.waitHeldLogins(1));
  EXPECT_TRUE(third->silent(50ms));
  h.clock().advance(1);
  EXPECT_EQ(third->next().value_or("<nothing>"), gbk("loginok|登陆成功"));
}

// An attacker guessing kefu1's password from one address does not lock
// kefu1 out: from another address the right password is answered at once,
// while the attacker's guesses keep their turns.
TEST_F(SessionTest, GuessesFromOneAddressDoNotHoldUpTheNamesOwnerElsewhere) {
  HubHarness h;
  h.db().addAdmin("kefu1", "secret");
  auto colleague = h.loggedIn("kefu2");
  auto first = h.connect("127.0.0.2");
  for (int i = 0; i < 5; ++i) ASSERT_EQ(first->login("kefu1", "guess").value_or(""), gbk("msg|密码错误"));
  std::vector<std::unique_ptr<testsupport::DeskPeer>> guessers;
  for (int i = 0; i < 2; ++i) {
    guessers.push_back(h.connect("127.0.0.2"));
    ASSERT_TRUE(guessers.back()->send(msg::buildLogin("kefu1", "guess")));
    ASSERT_TRUE(h.waitHeldLogins(i + 1));
  }
  // The owner's typo is checked at once; its answer waits as the name's refusals say.
  auto typo = h.connect();
  ASSERT_TRUE(typo->send(msg::buildLogin("kefu1", "secrte")));
  ASSERT_TRUE(h.waitHeldLogins(3));
  auto owner = h.connect();
  EXPECT_EQ(owner->login("kefu1", "secret").value_or("<nothing>"), gbk("loginok|登陆成功"));
  HubHarness::settle(*owner);
  EXPECT_EQ(h.roster().lastNames(), (std::vector<std::string>{"kefu2", "kefu1"}));
  for (auto& g : guessers) EXPECT_TRUE(g->silent(50ms));
  // The guesses keep their turns: the first answered after 1 s, the second
  // checked then and answered 1 s later, with the typo.
  h.clock().advance(1);
  EXPECT_EQ(guessers[0]->next().value_or("<nothing>"), gbk("msg|密码错误"));
  HubHarness::settle(*colleague);
  EXPECT_TRUE(guessers[1]->silent(50ms));
  EXPECT_TRUE(typo->silent(50ms));
  h.clock().advance(1);
  EXPECT_EQ(typo->next().value_or("<nothing>"), gbk("msg|密码错误"));
  EXPECT_EQ(guessers[1]->next().value_or("<nothing>"), gbk("msg|密码错误"));
}

// The refusals from one address hold up the answers of further refusals
// from it, but a colleague there who types the right password gets in at once.
TEST_F(SessionTest, RefusalsFromOneAddressDelayOnlyFurtherRefusalsFromIt) {
  HubHarness h;
  auto sprayer = h.connect();
  for (int i = 0; i < 5; ++i)
    ASSERT_EQ(sprayer->login("user" + std::to_string(i), "x").value_or(""), gbk("msg|无此用户")) << i;
  h.db().addAdmin("kefu3", "pw");
  auto colleague = h.connect();
  ASSERT_TRUE(colleague->send(msg::buildLogin("kefu3", "typo")));
  ASSERT_TRUE(h.waitHeldLogins(1));
  EXPECT_TRUE(colleague->silent(50ms));
  auto other = h.connect();
  EXPECT_EQ(other->login("kefu3", "pw").value_or(""), gbk("loginok|登陆成功"));
  h.clock().advance(1);
  EXPECT_EQ(colleague->next().value_or("<nothing>"), gbk("msg|密码错误"));
  // Ten minutes later the address starts afresh.
  h.clock().advance(10 * 60);
  EXPECT_EQ(sprayer->login("user9", "x").value_or(""), gbk("msg|无此用户"));
}

// A name is the stored one byte for byte: the server's comparison would
// let "KEFU1" and "kefu1 " in with kefu1's password.
TEST_F(SessionTest, AUserNameMatchesOnlyAsStored) {
  HubHarness h;
  auto kefu1 = h.loggedIn("kefu1");
  for (const char* name : {"KEFU1", "kefu1 ", "Kefu1"}) {
    auto desk = h.connect();
    EXPECT_EQ(desk->login(name, "pw").value_or(""), gbk("msg|无此用户")) << name;
  }
  HubHarness::settle(*kefu1);
  EXPECT_EQ(h.roster().lastNames(), std::vector<std::string>{"kefu1"});
}

TEST_F(SessionTest, SaltedAccountsOfTheBackOfficeLogIn) {
  HubHarness h;
  h.db().addAdmin("salted", "pw", "1234");
  auto desk = h.connect();
  EXPECT_EQ(desk->login("salted", "wrong").value_or(""), gbk("msg|密码错误"));
  EXPECT_EQ(desk->login("salted", "pw").value_or(""), gbk("loginok|登陆成功"));
}

TEST_F(SessionTest, ShopsWithoutTheSaltColumnLogInAsBefore) {
  HubHarness h;
  ASSERT_TRUE(h.db().sql().exec("ALTER TABLE ecs_admin_user DROP COLUMN ec_salt"));
  h.db().addAdmin("admin", "pw");
  auto desk = h.connect();
  EXPECT_EQ(desk->login("admin", "x").value_or(""), gbk("msg|密码错误"));
  EXPECT_EQ(desk->login("admin", "pw").value_or(""), gbk("loginok|登陆成功"));
}

TEST_F(SessionTest, SecondLoginUnderTheSameNameClosesTheFirst) {
  HubHarness h;
  auto a = h.loggedIn("a");
  auto b = h.loggedIn("b");
  h.log().clear();
  auto a2 = h.loggedIn("a");
  // Told why before it goes: an original desk shows it like any message.
  EXPECT_EQ(a->next().value_or(""), gbk("msg|该账号已在另一台电脑登录"));
  EXPECT_TRUE(a->waitDisconnected());
  EXPECT_EQ(h.logTexts(), std::vector<std::string>{"  a" + s(text::kLoggedInSuffix)});
  EXPECT_EQ(h.roster().lastNames(), (std::vector<std::string>{"b", "a"}));
  EXPECT_TRUE(b->quietUntilHeartbeat());  // no roster message for a connection the hub closed
}

TEST_F(SessionTest, LoggingInAgainOnTheSameConnectionKeepsIt) {
  HubHarness h;
  auto a = h.loggedIn("a");
  EXPECT_EQ(a->login("a", "pw").value_or(""), gbk("loginok|登陆成功"));
  HubHarness::settle(*a);
  EXPECT_FALSE(a->waitDisconnected(300ms));
  EXPECT_EQ(h.roster().lastNames(), std::vector<std::string>{"a"});
}

TEST_F(SessionTest, RosterMessageGoesToEveryDeskInLoginOrder) {
  HubHarness h;
  auto a = h.loggedIn("a");
  auto b = h.loggedIn("b");
  auto c = h.loggedIn(gbk("张三"));
  ASSERT_TRUE(c->send(msg::buildRecordOnlineRequest()));
  const std::string expected = "recordonline|a|b|" + gbk("张三") + "|";
  for (auto* desk : {a.get(), b.get(), c.get()}) EXPECT_EQ(desk->next().value_or(""), expected);
  auto entries = h.service().rosterSnapshot();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[2].userName, gbk("张三"));
}

TEST_F(SessionTest, RostersAskedForAtOnceGoOnceTheLatest) {
  HubHarness h;
  std::vector<std::unique_ptr<testsupport::DeskPeer>> desks;
  std::string all = "recordonline|";
  for (int i = 0; i < 20; ++i) {
    desks.push_back(h.loggedIn("d" + std::to_string(i)));
    all += "d" + std::to_string(i) + "|";
  }
  // Twenty desks ask at once, as after a restart of the hub.
  for (auto& d : desks) ASSERT_TRUE(d->send(msg::buildRecordOnlineRequest()));
  for (auto& d : desks) {
    int rosters = 0;
    for (;;) {
      auto m = d->nextWith("recordonline|");
      ASSERT_TRUE(m);
      ++rosters;
      if (*m == all) break;
    }
    // The first at once, the rest within the spacing as one, the latest.
    EXPECT_LE(rosters, 3);
    ASSERT_TRUE(d->send(msg::buildHeartbeat("x")));
    EXPECT_EQ(d->nextWith("youhere|").value_or(""), "youhere|") << "no roster after the latest";
  }
}

TEST_F(SessionTest, LeavingIsLoggedAndTheRosterSentAgain) {
  HubHarness h;
  auto a = h.loggedIn("a");
  auto b = h.loggedIn("b");
  h.log().clear();
  a->close();
  EXPECT_EQ(b->next().value_or(""), "recordonline|b|");
  EXPECT_EQ(h.logTexts(), std::vector<std::string>{"  a" + s(text::kLeftSuffix)});
  EXPECT_EQ(h.roster().lastNames(), std::vector<std::string>{"b"});

  // Connections that never logged in leave no log line and send no roster:
  // the next thing b hears is the answer to its heartbeat.
  const std::size_t rosterLists = h.roster().snapshots();
  for (int i = 0; i < 20; ++i) h.connect()->close();
  ASSERT_TRUE(b->send(msg::buildHeartbeat("b")));
  EXPECT_EQ(b->next().value_or(""), "youhere|");
  EXPECT_EQ(h.logTexts().size(), 1u);
  EXPECT_EQ(h.roster().snapshots(), rosterLists) << "the console's roster list was refreshed";
}

TEST_F(SessionTest, ChatIsRelayedToEveryoneWithTheHubsTime) {
  HubHarness h;
  auto a = h.loggedIn("a");
  auto b = h.loggedIn("b");
  h.log().clear();
  ASSERT_TRUE(a->send(msg::buildChat(gbk("你好 chat|x|y"))));
  // "chat|" inside the text is removed, a "|" becomes the full-width bar.
  const std::string expected = "chat|[09:05:07]|a|" + gbk("你好 x｜y");
  EXPECT_EQ(a->next().value_or(""), expected);
  EXPECT_EQ(b->next().value_or(""), expected);
  auto parsed = msg::parseChatRelay(expected);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->text, gbk("你好 x｜y"));
  EXPECT_TRUE(h.logTexts().empty());
}

TEST_F(SessionTest, ChatOver64KiBIsLoggedNotRelayed) {
  HubHarness h;
  auto a = h.loggedIn("a");
  h.log().clear();
  struct Case {
    std::size_t bytes;
    bool relayed;
  };
  for (const Case c : {Case{64 * 1024, true}, Case{64 * 1024 + 1, false}, Case{65 * 1024, false}}) {
    const std::string text(c.bytes, 'x');
    ASSERT_TRUE(a->send(msg::buildChat(text)));
    // The heartbeat's answer comes after whatever the chat gave.
    ASSERT_TRUE(a->send(msg::buildHeartbeat("a")));
    auto first = a->next(10s).value_or("<nothing>");
    if (c.relayed) {
      EXPECT_TRUE(first == "chat|[09:05:07]|a|" + text) << c.bytes << ": " << first.substr(0, 40);
      first = a->next(10s).value_or("<nothing>");
    }
    EXPECT_EQ(first.substr(0, 40), "youhere|") << c.bytes;
  }
  EXPECT_EQ(h.logTexts(), (std::vector<std::string>{gbk("  聊天内容过长, 未转发: a 65537"),
                                                    gbk("  聊天内容过长, 未转发: a 66560")}));
}

TEST_F(SessionTest, ChatKeepsGbkCharactersWhoseTrailByteIsABar) {
  EXPECT_EQ(hub::SessionDispatcher::relayableChatText("\x83\x7c|"), "\x83\x7c\xa3\xfc");
}

TEST_F(SessionTest, HeartbeatIsAnsweredWithoutLogLine) {
  HubHarness h;
  auto a = h.loggedIn("a");
  h.log().clear();
  ASSERT_TRUE(a->send(msg::buildHeartbeat("a")));
  EXPECT_EQ(a->next().value_or(""), "youhere|");
  EXPECT_TRUE(h.logTexts().empty());
}

// The hub answers a connection in order, so the login's answer coming
// first shows that everything before it went unanswered.
TEST_F(SessionTest, NothingButTheLoginIsAnsweredBeforeLogin) {
  HubHarness h;
  h.db().addAdmin("admin", "pw");
  auto desk = h.connect();
  for (const std::string& m : {msg::buildHeartbeat("a"), msg::buildRecordOnlineRequest(), msg::buildChat("hi"),
                               msg::buildCheckOrders(0, 2000000000, "-1"), msg::buildOrderInfo("1"),
                               msg::buildConfirm("1"), msg::buildPlsDel("neworders.txt"), std::string("hello|")})
    ASSERT_TRUE(desk->send(m));
  ASSERT_TRUE(desk->sendRaw("not encrypted at all"));
  EXPECT_EQ(desk->login("admin", "wrong").value_or(""), gbk("msg|密码错误"));
  EXPECT_EQ(desk->login("admin", "pw").value_or(""), gbk("loginok|登陆成功"));
  HubHarness::settle(*desk);
  // The refusal's line names no delay: none of the stranger's messages
  // counted as a refused login.
  EXPECT_EQ(h.logTexts(), (std::vector<std::string>{s(text::kDbConnected),
                                                     "  admin" + s(text::kWrongPasswordLog) + " (127.0.0.1)",
                                                     "  admin" + s(text::kLoggedInSuffix)}));
}

TEST_F(SessionTest, KickClosesTheDeskQuietly) {
  HubHarness h;
  auto a = h.loggedIn("a");
  auto b = h.loggedIn("b");
  auto c = h.loggedIn("c");
  h.log().clear();
  ASSERT_TRUE(h.service().kickAt(1));
  EXPECT_TRUE(b->waitDisconnected());
  EXPECT_EQ(h.roster().lastNames(), (std::vector<std::string>{"a", "c"}));
  EXPECT_TRUE(h.logTexts().empty());
  EXPECT_TRUE(a->quietUntilHeartbeat());
  EXPECT_TRUE(c->quietUntilHeartbeat());
  auto entries = h.service().rosterSnapshot();
  ASSERT_TRUE(h.service().kickConnection(entries[1].connection));
  EXPECT_TRUE(c->waitDisconnected());
  EXPECT_FALSE(h.service().kickAt(5));
  EXPECT_FALSE(h.service().kickConnection(-1));
}

}  // namespace
