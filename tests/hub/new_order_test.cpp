// The web shop's new-order notice on its own port: fan-out to the desks,
// the backlog while nobody is logged in, what is answered, and who may send.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include <asio.hpp>

#include <asio/executor_work_guard.hpp>

#include "hub/core/address_allowlist.h"
#include "hub/core/new_order_listener.h"

#include "hub/core/hub_texts.h"
#include "protocol/gbk_text.h"
#include "protocol/messages.h"
#include "protocol/order_rows.h"
#include "protocol/framing.h"
#include "protocol/payload_cipher.h"
#include "tests/support/hub_harness.h"
#include "tests/support/socket_probe.h"

namespace {

using namespace std::chrono_literals;

using hubtest::gbk;
using hubtest::HubHarness;
namespace msg = proto::msg;
using proto::OrderField;

proto::OrderSummary received(const std::string& message) {
  EXPECT_TRUE(proto::hasToken(message, msg::kNewOrder)) << message;
  auto row = proto::OrderSummary::parse(message.substr(msg::kNewOrder.size()));
  EXPECT_TRUE(row) << message;
  return row.value_or(proto::OrderSummary{});
}

struct NewOrderTest : ::testing::Test {
  void SetUp() override {
    OD_REQUIRE_MYSQL();
    h = std::make_unique<HubHarness>();
    h->db().insert("ecs_order_info",
                   {{"order_id", "12"}, {"order_sn", "2012010312"}, {"consignee", gbk("王五")}, {"province", "2"},
                    {"city", "52"}, {"district", "501"}, {"address", "road 1"}, {"zipcode", ""}, {"tel", "010"},
                    {"mobile", ""}, {"goods_amount", "99.00"}, {"add_time", "1325581507"}});
  }
  std::unique_ptr<HubHarness> h;
};

TEST_F(NewOrderTest, EveryDeskGetsTheOrderAndTheShopReadsOk) {
  auto a = h->loggedIn("a");
  auto b = h->loggedIn("b");
  h->log().clear();
  EXPECT_EQ(h->notice("neworder|2012010312"), "ok");
  auto ma = a->next().value_or("");
  EXPECT_EQ(ma, b->next().value_or(""));
  auto row = received(ma);
  EXPECT_EQ(row[OrderField::OrderSn], "2012010312");
  EXPECT_EQ(row[OrderField::OrderId], "12");
  EXPECT_EQ(row[OrderField::AddTime], "1325581507");
  EXPECT_EQ(row[OrderField::Districts], gbk("西城区"));
  EXPECT_EQ(row[OrderField::UserName], "");
  EXPECT_EQ(row[OrderField::InvoiceName], gbk("未发货"));
  EXPECT_EQ(row[OrderField::InvoiceNo], gbk("无"));
  EXPECT_EQ(row[OrderField::Zipcode], gbk("无"));
  EXPECT_EQ(h->logTexts(), std::vector<std::string>{gbk("新订单：") + "2012010312"});
  EXPECT_FALSE(h->exchangeExists("neworders.txt"));
}

TEST_F(NewOrderTest, WithNobodyLoggedInNoticesGoToTheBacklogInOrder) {
  for (const char* sn : {"2012010312", "unknown-1", "unknown-2"}) EXPECT_EQ(h->notice(std::string("neworder|") + sn), "ok");
  auto lines = proto::splitRows(h->exchangeText("neworders.txt"));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(received(lines[0])[OrderField::OrderId], "12");
  auto unknown = received(lines[2]);
  EXPECT_EQ(unknown[OrderField::OrderSn], "unknown-2");
  EXPECT_EQ(unknown[OrderField::AddTime], "0");
  EXPECT_EQ(unknown[OrderField::GoodsAmount], "0");
  EXPECT_EQ(unknown[OrderField::Consignee], "");
  EXPECT_EQ(unknown[OrderField::InvoiceName], gbk("未发货"));

  // The first desk to log in fetches the backlog and has it deleted.
  auto a = h->loggedIn("a");
  ASSERT_TRUE(a->send(msg::buildPlsDel(msg::kBacklogName)));
  ASSERT_TRUE(a->send(msg::buildHeartbeat("a")));
  ASSERT_EQ(a->next().value_or(""), "youhere|");
  EXPECT_FALSE(h->exchangeExists("neworders.txt"));
}

TEST_F(NewOrderTest, OtherTextsAreClosedWithoutAnswerOrLogLine) {
  auto a = h->loggedIn("a");
  h->log().clear();
  EXPECT_EQ(h->notice("hello neworder|2012010312"), "");
  EXPECT_EQ(h->notice("NEWORDER|2012010312"), "");
  EXPECT_TRUE(h->logTexts().empty());
  EXPECT_TRUE(a->quietUntilHeartbeat());
}

TEST_F(NewOrderTest, ALineBreakInTheNumberStaysOutOfTheRowsStructure) {
  auto a = h->loggedIn("a");
  EXPECT_EQ(h->notice("neworder|2012010312\r\n"), "ok");
  auto row = received(a->next().value_or(""));
  // No order has that number; the line break travels as a space so the row stays whole.
  EXPECT_EQ(row[OrderField::OrderSn], "2012010312  ");
  EXPECT_EQ(row[OrderField::OrderId], "0");
}

TEST_F(NewOrderTest, ADeskThatJustLeftDoesNotStopTheOthers) {
  auto a = h->loggedIn("a");
  auto b = h->loggedIn("b");
  a->close();
  EXPECT_EQ(h->notice("neworder|2012010312"), "ok");
  EXPECT_EQ(received(b->nextWith("neworder|").value_or(""))[OrderField::OrderId], "12");
}

// A logged-in desk on a slow line that the test holds back. Its receive
// buffer is small and fixed (no autotuning up to many MiB), and it reads only
// what the test allows, a few KiB for each chat: so its TCP has acknowledged
// at most what it read plus that buffer, however fast or loaded the machine.
// It takes bytes as long as the test goes on, so it is never silent for
// long, yet the hub's queue to it grows.
struct SlowDesk {
  static constexpr int kReceiveBuffer = 64 * 1024;  // the kernel doubles it

  asio::io_context io;
  asio::ip::tcp::socket socket{io};
  int nextId = 11;
  const proto::PayloadCipher& cipher;
  const std::uint64_t cap;  // never read beyond this many bytes
  std::mutex mutex;
  std::condition_variable changed;
  std::uint64_t allowed = 0, taken = 0;
  bool toTheEnd = false, ended = false;
  asio::error_code end;  // how the connection ended
  std::thread reader;

  SlowDesk(int port, const proto::PayloadCipher& c, std::uint64_t readCap) : cipher(c), cap(readCap) {
    socket.open(asio::ip::tcp::v4());
    socket.set_option(asio::socket_base::receive_buffer_size(kReceiveBuffer));
    socket.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)});
    reader = std::thread([this] {
      char buf[4096];
      for (;;) {
        std::size_t want = sizeof buf;
        {
          std::unique_lock lock(mutex);
          changed.wait(lock, [this] { return toTheEnd || taken < allowed; });
          if (!toTheEnd) want = std::min<std::uint64_t>(want, allowed - taken);
        }
        asio::error_code ec;
        const std::size_t n = socket.read_some(asio::buffer(buf, want), ec);
        std::lock_guard lock(mutex);
        taken += n;
        if (ec) {
          end = ec;
          ended = true;
          changed.notify_all();
          return;
        }
      }
    });
  }
  ~SlowDesk() {
    asio::error_code ignored;
    socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    readToTheEnd();
    reader.join();
  }
  // What its kernel may hold beside what it read (Linux doubles the figure
  // set, and asio's get_option halves it again).
  std::uint64_t receiveBuffer() {
    int bytes = 0;
    socklen_t size = sizeof bytes;
    ::getsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVBUF, &bytes, &size);
    return static_cast<std::uint64_t>(bytes);
  }
  void allow(std::uint64_t bytes) {
    std::lock_guard lock(mutex);
    allowed = std::min(allowed + bytes, cap);
    changed.notify_all();
  }
  // Reads everything to the end of the connection and says how it ended.
  asio::error_code readToTheEnd(std::chrono::seconds wait = 10s) {
    std::unique_lock lock(mutex);
    toTheEnd = true;
    changed.notify_all();
    if (!changed.wait_for(lock, wait, [this] { return ended; })) return asio::error::timed_out;
    return end;
  }
  // False once the hub has ended the connection.
  bool send(const std::string& text) {
    const std::string wire = proto::frame::encodeMessage(proto::frame::idFromNumber(nextId++), cipher.encrypt(text));
    asio::error_code ec;
    asio::write(socket, asio::buffer(wire), ec);
    return !ec;
  }
};

TEST_F(NewOrderTest, AnOrderNoDeskAcknowledgedIsKeptForTheNextDesk) {
  constexpr std::size_t kChatText = 60 * 1024, kReadPerChat = 4 * 1024, kChatsBefore = 800;
  // The slow desk reads 4 KiB for each chat, 24 MiB at most: far short of
  // where the order for it alone stands in its stream, behind 800 chats
  // (47 MiB, below the 64 MiB that end it).
  constexpr std::uint64_t kReadCap = 24 << 20;
  auto fast = h->loggedIn("fast");
  h->db().addAdmin("slow", "pw");
  SlowDesk slow(h->service().deskPort(), h->cipher(), kReadCap);
  ASSERT_LT(kReadCap + slow.receiveBuffer(), kChatsBefore * kChatText);
  ASSERT_TRUE(slow.send(msg::buildLogin("slow", "pw")));
  ASSERT_TRUE(h->log().waitForLine(gbk("  slow  登陆成功")));
  // Chats fill the queue to the slow desk. Each is relayed to both desks at
  // once, so the fast desk's copy shows the slow desk's is queued.
  const std::string chat = msg::buildChat(std::string(kChatText, 'c'));
  for (std::size_t i = 0; i < kChatsBefore; ++i) {
    ASSERT_TRUE(slow.send(chat)) << i;
    ASSERT_TRUE(fast->nextWith("chat|", 10s)) << i;
    slow.allow(kReadPerChat);
  }
  // One order that the fast desk takes, then one for the slow desk alone,
  // which its TCP cannot acknowledge.
  EXPECT_EQ(h->notice("neworder|2012010312"), "ok");
  ASSERT_EQ(received(fast->nextWith("neworder|").value_or(""))[OrderField::OrderId], "12");
  fast->close();
  ASSERT_TRUE(h->log().waitForLine(gbk("  fast  离开")));
  EXPECT_EQ(h->notice("neworder|only-slow"), "ok");
  EXPECT_FALSE(h->exchangeExists("neworders.txt"));

  // Once 64 MiB wait for it, the slow desk is disconnected, not skipped:
  // its sends fail. The hub reads up to 64 MiB ahead of relaying, so these
  // sends run ahead of its queue; 4 KiB each still stays below the cap.
  int more = 0;
  for (; more < 4000 && slow.send(chat); ++more) slow.allow(kReadPerChat);
  ASSERT_LT(more, 4000) << "the slow desk was never disconnected";
  ASSERT_TRUE(h->log().waitForLine(gbk("  slow  离开"), 20s));
  ASSERT_TRUE(h->log().waitForLine(gbk("  新订单未送达, 重新投递: only-slow"), 20s));
  auto backlog = proto::splitRows(h->exchangeText("neworders.txt"));
  ASSERT_EQ(backlog.size(), 1u);
  EXPECT_EQ(received(backlog[0])[OrderField::OrderSn], "only-slow");
  // The end reaches its reader too (as a reset, or as the end of the stream
  // when the send that failed took the reset).
  const auto end = slow.readToTheEnd();
  EXPECT_TRUE(end == asio::error::connection_reset || end == asio::error::eof) << end.message();
  // It logs in again as a desk does, and is served.
  auto again = h->connect();
  EXPECT_EQ(again->login("slow", "pw").value_or("<nothing>"), gbk("loginok|登陆成功"));
}

// Loopback stands in for the network: .1 and .4/.5 play web servers that
// are allowed, .2 and .3 machines that are not.
struct NoticeSenderTest : ::testing::Test {
  void SetUp() override {
    OD_REQUIRE_MYSQL();
    h = std::make_unique<HubHarness>(false);
    h->start(h->params(), hub::AddressAllowlist::parse("127.0.0.1, 127.0.0.4/31").value());
  }
  std::string refusedLine(const std::string& address) { return gbk("  拒绝新订单通知: ") + address; }
  // The refusal lines, without their time stamps (the clock moves in some tests).
  std::vector<std::string> refusals() {
    std::vector<std::string> out;
    for (const auto& l : h->log().lines())
      if (l.find(refusedLine("")) != std::string::npos) out.push_back(l.substr(std::string_view(hubtest::kStamp).size()));
    return out;
  }
  std::unique_ptr<HubHarness> h;
};

TEST_F(NoticeSenderTest, OnlyListedSendersReachTheDesks) {
  auto a = h->loggedIn("a");
  h->log().clear();
  const std::pair<std::string, bool> senders[] = {
      {"127.0.0.1", true}, {"127.0.0.2", false}, {"127.0.0.4", true}, {"127.0.0.5", true}, {"127.0.0.6", false}};
  std::vector<std::string> expectedLog;
  for (const auto& [from, allowed] : senders) {
    const std::string sn = "sn-" + from;
    EXPECT_EQ(h->notice("neworder|" + sn, from), allowed ? "ok" : "") << from;
    if (allowed) {
      EXPECT_EQ(received(a->next().value_or(""))[OrderField::OrderSn], sn);
      expectedLog.push_back(gbk("新订单：") + sn);
    } else {
      EXPECT_TRUE(a->quietUntilHeartbeat()) << from;
      expectedLog.push_back(refusedLine(from));
    }
  }
  EXPECT_EQ(h->logTexts(), expectedLog);
}

TEST_F(NoticeSenderTest, ARefusedSenderIsClosedUnreadAndNothingIsKept) {
  // Nobody logged in: an accepted notice would go to the backlog.
  EXPECT_TRUE(h->closedAtOnce("127.0.0.2"));
  EXPECT_EQ(h->notice("neworder|2012010312", "127.0.0.2"), "");
  EXPECT_FALSE(h->exchangeExists("neworders.txt"));
  // And a desk that logs in afterwards finds nothing waiting for it.
  auto a = h->loggedIn("a");
  EXPECT_TRUE(a->quietUntilHeartbeat());
  EXPECT_EQ(refusals(), std::vector<std::string>{refusedLine("127.0.0.2")});
}

TEST_F(NoticeSenderTest, ARefusedAddressIsLoggedAtMostOnceAMinute) {
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(h->closedAtOnce("127.0.0.2"));
  EXPECT_TRUE(h->closedAtOnce("127.0.0.3"));  // another address has its own minute
  h->clock().advance(59);
  EXPECT_TRUE(h->closedAtOnce("127.0.0.2"));
  h->clock().advance(1);
  EXPECT_TRUE(h->closedAtOnce("127.0.0.2"));
  EXPECT_TRUE(h->closedAtOnce("127.0.0.2"));
  EXPECT_EQ(refusals(),
            (std::vector<std::string>{refusedLine("127.0.0.2"), refusedLine("127.0.0.3"), refusedLine("127.0.0.2")}));
}

// A listener on all IPv6 addresses sees an IPv4 shop as ::ffff:a.b.c.d.
TEST(NewOrderListener, AnIpv4SenderOnADualStackPortIsCheckedAsIpv4) {
  asio::io_context io;
  auto work = asio::make_work_guard(io);
  const auto allowed = hub::AddressAllowlist::parse("127.0.0.1").value();
  std::vector<std::string> peers;
  hub::NewOrderListener listener(
      io, [](std::string_view, hub::NewOrderListener::Answer answer) { answer(true); },
      [&](const asio::ip::address& peer) {
        peers.push_back(peer.to_string());
        return allowed.allows(peer);
      });
  if (!listener.listen(0, "::")) GTEST_SKIP() << "no IPv6 on this machine";
  std::thread runner([&] { io.run(); });
  const std::string fromAllowed = hubtest::sendNotice(listener.port(), "neworder|1");
  const std::string fromOther = hubtest::sendNotice(listener.port(), "neworder|2", "127.0.0.2");
  listener.stop();
  io.stop();
  runner.join();
  EXPECT_EQ(fromAllowed, "ok");
  EXPECT_EQ(fromOther, "");
  EXPECT_EQ(peers, (std::vector<std::string>{"::ffff:127.0.0.1", "::ffff:127.0.0.2"}));
}

// A program the hub starts must not keep the notice port, or a shop's
// connection to it, open.
TEST(NewOrderListener, NoSocketIsHandedToAProgramStartedMeanwhile) {
  asio::io_context io;
  auto work = asio::make_work_guard(io);
  hub::NewOrderListener listener(io, [](std::string_view, hub::NewOrderListener::Answer answer) { answer(true); });
  ASSERT_TRUE(listener.listen(0, "127.0.0.1"));
  std::thread runner([&] { io.run(); });
  const int shop = testsupport::connectFrom("127.0.0.1", listener.port());  // itself close-on-exec
  ASSERT_GE(shop, 0);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (testsupport::farEndOf(shop) < 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_GE(testsupport::farEndOf(shop), 0);
  const auto inherited = testsupport::socketsAChildInherits();
  ::close(shop);
  listener.stop();
  io.stop();
  runner.join();
  EXPECT_EQ(inherited, std::vector<std::string>{});
}

}  // namespace
