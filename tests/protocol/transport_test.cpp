// HubLink and DeskListener end to end over loopback, with raw sockets where
// a misbehaving peer is needed.
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <asio.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <numeric>
#include <thread>
#include <vector>

#include "protocol/desk_listener.h"
#include "protocol/framing.h"
#include "protocol/hub_link.h"
#include "tests/support/link_recorder.h"
#include "tests/support/socket_probe.h"

using namespace proto;
using namespace std::chrono_literals;
using asio::ip::tcp;

namespace {

using Recorder = testsupport::LinkRecorder;

std::string pattern(std::size_t n, unsigned seed = 1) {
  std::string s(n, '\0');
  std::uint32_t x = seed * 2654435761u + 1;
  for (auto& c : s) {
    x = x * 1664525u + 1013904223u;
    c = static_cast<char>(x >> 24);
  }
  return s;
}

// A listener on 127.0.0.1 and a desk connected to it, both recorded. The
// desk is trusted unless told otherwise, as the hub trusts one that logged in.
struct Pair {
  // Recorders first: they outlive the transports that call them.
  Recorder hubEvents;
  Recorder deskEvents;
  DeskListener hub;
  HubLink desk;
  long long connection = 0;

  explicit Pair(int silenceMs = 20000, bool trusted = true) {
    hub.setSilenceLimitMs(silenceMs);
    desk.setSilenceLimitMs(silenceMs);
    EXPECT_TRUE(hub.listen(0, hubEvents.handler(), "127.0.0.1"));
    EXPECT_TRUE(desk.connect(hub.port(), "127.0.0.1", deskEvents.handler()));
    EXPECT_TRUE(hubEvents.waitKind(DeskListener::kConnected));
    connection = hubEvents.firstOf(DeskListener::kConnected).connection;
    if (trusted) {
      EXPECT_TRUE(hub.trust(connection));
    }
  }
  // A raw peer's connection number, once the listener has seen it.
  long long rawConnection() {
    EXPECT_TRUE(hubEvents.waitFor([](const auto& ev) { return ev.size() >= 2; }));
    return hubEvents.events()[1].connection;
  }
};

// A plain TCP client that speaks raw bytes to the listener.
struct RawPeer {
  asio::io_context io;
  tcp::socket socket{io};
  explicit RawPeer(int port) { socket.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)}); }
  void write(std::string_view bytes) { asio::write(socket, asio::buffer(bytes.data(), bytes.size())); }
  // Everything the peer sends until it closes.
  std::string readToEnd() {
    std::string all;
    char buf[4096];
    asio::error_code ec;
    for (;;) {
      const std::size_t n = socket.read_some(asio::buffer(buf), ec);
      if (ec) break;
      all.append(buf, n);
    }
    return all;
  }
};

std::vector<std::string> messageData(const std::vector<LinkEvent>& events, int kind) {
  std::vector<std::string> out;
  for (const auto& e : events)
    if (e.kind == kind) out.push_back(e.data);
  return out;
}

}  // namespace

TEST(Transport, RequestReplyAndBroadcastIds) {
  Pair p;
  ASSERT_TRUE(p.desk.send("hello"));
  ASSERT_TRUE(p.hubEvents.waitKind(DeskListener::kMessage));
  const LinkEvent request = p.hubEvents.firstOf(DeskListener::kMessage);
  EXPECT_EQ(request.connection, p.connection);
  EXPECT_EQ(frame::idText(request.id), "0011");
  std::string address, data;
  ASSERT_TRUE(DeskListener::receive(request, address, data));
  EXPECT_EQ(address, std::to_string(p.connection) + "#0011");
  EXPECT_EQ(data, "hello");

  ASSERT_TRUE(p.hub.send(address, "reply"));
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(p.hub.send(p.connection, "note" + std::to_string(i)));
  ASSERT_TRUE(p.deskEvents.waitCount(6));
  const auto ev = p.deskEvents.events();
  std::string ids;
  for (const auto& e : ev) {
    EXPECT_EQ(e.kind, HubLink::kMessage);
    ids += frame::idText(e.id) + " ";
  }
  EXPECT_EQ(ids, "0011 0006 0007 0008 0009 0005 ");
  std::string text;
  ASSERT_TRUE(HubLink::eventText(&ev[0], text));
  EXPECT_EQ(text, "reply");
}

TEST(Transport, MessagesOfEverySizeBothWays) {
  Pair p;
  const std::size_t sizes[] = {1, 100, 8192 - 23, 8192 - 22, 65536, 1 << 20, 20u << 20};
  for (std::size_t i = 0; i < std::size(sizes); ++i) {
    const std::string d = pattern(sizes[i], static_cast<unsigned>(i));
    ASSERT_TRUE(p.desk.send(d));
    ASSERT_TRUE(p.hubEvents.waitFor([&](const auto& ev) { return ev.size() >= i + 2; }, 30s)) << sizes[i];
    EXPECT_TRUE(p.hubEvents.events().back().data == d) << "desk to hub, " << sizes[i];
    ASSERT_TRUE(p.hub.send(p.connection, d));
    ASSERT_TRUE(p.deskEvents.waitCount(i + 1, 30s)) << sizes[i];
    EXPECT_TRUE(p.deskEvents.events().back().data == d) << "hub to desk, " << sizes[i];
  }
  // Bytes after the first zero are carried, but the text stops there.
  std::string text;
  LinkEvent e;
  e.kind = HubLink::kMessage;
  e.data = std::string("ab\0cd", 5);
  ASSERT_TRUE(HubLink::eventText(&e, text));
  EXPECT_EQ(text, "ab");
}

TEST(Transport, ManySendsKeepTheirOrder) {
  Pair p;
  constexpr int kCount = 5000;
  std::thread other([&] {
    // Sends from another thread interleave but each thread's order holds.
    for (int i = 0; i < kCount; ++i) p.desk.send("b" + std::to_string(i));
  });
  for (int i = 0; i < kCount; ++i) ASSERT_TRUE(p.desk.send("a" + std::to_string(i)));
  other.join();
  for (int i = 0; i < kCount; ++i) ASSERT_TRUE(p.hub.send(p.connection, std::to_string(i)));

  ASSERT_TRUE(p.hubEvents.waitCount(1 + 2 * kCount, 30s));
  ASSERT_TRUE(p.deskEvents.waitCount(kCount, 30s));
  int nextA = 0, nextB = 0;
  for (const auto& d : messageData(p.hubEvents.events(), DeskListener::kMessage)) {
    if (d[0] == 'a') EXPECT_EQ(d, "a" + std::to_string(nextA++));
    else EXPECT_EQ(d, "b" + std::to_string(nextB++));
  }
  EXPECT_EQ(nextA, kCount);
  EXPECT_EQ(nextB, kCount);
  const auto atDesk = messageData(p.deskEvents.events(), HubLink::kMessage);
  for (int i = 0; i < kCount; ++i) ASSERT_EQ(atDesk[static_cast<std::size_t>(i)], std::to_string(i));
}

TEST(Transport, RefusedSends) {
  Pair p;
  EXPECT_FALSE(p.hub.send(p.connection, ""));
  EXPECT_FALSE(p.hub.send(std::to_string(p.connection) + "#0011", ""));
  EXPECT_FALSE(p.hub.send("#0011", "x"));
  EXPECT_FALSE(p.hub.send("abc", "x"));
  EXPECT_FALSE(p.hub.send(p.connection + 1000, "x"));
  EXPECT_FALSE(p.hub.send(std::string(frame::kMaxTotal, 'x'), "x"));
  EXPECT_FALSE(p.desk.send(std::string(frame::kMaxTotal, 'x')));
  EXPECT_TRUE(p.desk.send(""));  // nothing sent, reported as taken

  p.desk.close();
  EXPECT_FALSE(p.desk.isOpen());
  EXPECT_FALSE(p.desk.send("late"));
  ASSERT_TRUE(p.hubEvents.waitKind(DeskListener::kGone));
  EXPECT_EQ(p.hubEvents.firstOf(DeskListener::kGone).connection, p.connection);
  EXPECT_FALSE(p.hub.send(p.connection, "to a gone desk"));
  // A closed link gives no disconnected event and no message was carried.
  EXPECT_EQ(p.hubEvents.countKind(DeskListener::kMessage), 0u);
  std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(p.deskEvents.events().empty());

  p.hub.stop();
  EXPECT_FALSE(p.hub.send(p.connection, "stopped"));
  EXPECT_FALSE(p.hub.isListening());
}

TEST(Transport, ConnectAndListenFailures) {
  Recorder r;
  HubLink link;
  EXPECT_FALSE(link.connect(-1, "127.0.0.1", r.handler()));
  EXPECT_FALSE(link.connect(65536, "127.0.0.1", r.handler()));
  EXPECT_FALSE(link.connect(3124, "no-such-host.invalid", r.handler()));
  EXPECT_FALSE(link.connect(3124, "", r.handler()));
  {
    // A port nobody listens on: refused.
    asio::io_context io;
    tcp::acceptor a(io, {asio::ip::make_address("127.0.0.1"), 0});
    const int port = a.local_endpoint().port();
    a.close();
    EXPECT_FALSE(link.connect(port, "127.0.0.1", r.handler()));
  }
  EXPECT_FALSE(link.isOpen());

  DeskListener hub;
  EXPECT_FALSE(hub.listen(70000, r.handler(), "127.0.0.1"));
  EXPECT_FALSE(hub.listen(0, r.handler(), "not an address"));
  ASSERT_TRUE(hub.listen(0, r.handler(), "127.0.0.1"));
  EXPECT_FALSE(hub.listen(0, r.handler(), "127.0.0.1"));
  DeskListener second;
  EXPECT_FALSE(second.listen(hub.port(), r.handler(), "127.0.0.1"));

  // Leading zeros in a dotted address are decimal.
  ASSERT_TRUE(link.connect(hub.port(), "127.000.000.001", r.handler()));
  link.close();
  EXPECT_FALSE(link.connect(hub.port(), "127.0.0.256", r.handler()));
  ASSERT_TRUE(link.connect(hub.port(), "localhost", r.handler()));
  EXPECT_FALSE(link.connect(hub.port(), "127.0.0.1", r.handler()));
  EXPECT_EQ(HubLink::eventKind(nullptr), -1);
  EXPECT_EQ(DeskListener::eventKind(nullptr), -1);
}

TEST(Transport, DisconnectSendsNoticeAndNoGoneEvent) {
  Pair p;
  RawPeer raw(p.hub.port());
  ASSERT_TRUE(p.hubEvents.waitFor([](const auto& ev) { return ev.size() >= 2; }));
  const long long rawConnection = p.hubEvents.events()[1].connection;
  EXPECT_NE(rawConnection, p.connection);

  ASSERT_TRUE(p.hub.send(rawConnection, "last words"));
  p.hub.disconnect(rawConnection);
  EXPECT_FALSE(p.hub.send(rawConnection, "after"));
  const std::string seen = raw.readToEnd();
  EXPECT_EQ(seen, frame::encodeMessage(frame::idFromNumber(6), "last words") + std::string(frame::kDisconnectNotice));

  // A desk gets what was queued before the notice, then loses its link.
  ASSERT_TRUE(p.hub.send(p.connection, "goodbye"));
  p.hub.disconnect(p.connection);
  ASSERT_TRUE(p.deskEvents.waitKind(HubLink::kDisconnected));
  const auto atDesk = p.deskEvents.events();
  ASSERT_EQ(atDesk.size(), 2u);
  EXPECT_EQ(atDesk[0].data, "goodbye");
  EXPECT_EQ(atDesk[1].kind, HubLink::kDisconnected);
  EXPECT_TRUE(p.deskEvents.waitFor([&](const auto&) { return !p.desk.isOpen(); }, 2s));
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(p.hubEvents.countKind(DeskListener::kGone), 0u);
}

TEST(Transport, PeerClosingMidMessageIsGone) {
  Pair p;
  {
    RawPeer raw(p.hub.port());
    ASSERT_TRUE(p.hub.trust(p.rawConnection()));  // else refused at its header
    const std::string wire = frame::encodeMessage(frame::idFromNumber(11), pattern(50000));
    raw.write(wire.substr(0, 30000));
  }
  ASSERT_TRUE(p.hubEvents.waitKind(DeskListener::kGone));
  EXPECT_EQ(p.hubEvents.countKind(DeskListener::kMessage), 0u);

  // The hub side going away mid-message: the desk sees its link lost.
  p.hub.stop();
  ASSERT_TRUE(p.deskEvents.waitKind(HubLink::kDisconnected));
  EXPECT_EQ(p.deskEvents.countKind(HubLink::kMessage), 0u);
}

TEST(Transport, BadHeaderAfterAChunkIsGoneButAtStartIsDropped) {
  Pair p;
  RawPeer raw(p.hub.port());
  raw.write(std::string(30, 'j'));  // bad magic at the start of a read
  std::this_thread::sleep_for(200ms);  // read apart from what follows
  raw.write(frame::encodeMessage(frame::idFromNumber(11), "kept"));
  ASSERT_TRUE(p.hubEvents.waitKind(DeskListener::kMessage));
  EXPECT_EQ(p.hubEvents.firstOf(DeskListener::kMessage).data, "kept");
  raw.write(frame::encodeMessage(frame::idFromNumber(12), "then junk") + std::string(30, 'j'));
  ASSERT_TRUE(p.hubEvents.waitKind(DeskListener::kGone));
  EXPECT_EQ(p.hubEvents.countKind(DeskListener::kMessage), 2u);
}

TEST(Transport, SilenceDropsAPartialMessage) {
  // A first chunk that carries only the inner header: no data gathered yet,
  // but the message has begun, and its second chunk comes too late.
  const std::string inner = frame::innerMessage(frame::idFromNumber(11), "stale");
  std::string headerOnly(frame::kHeaderSize, '\0'), secondChunk(frame::kHeaderSize, '\0');
  const auto total = static_cast<std::int32_t>(inner.size());
  frame::writeHeader({frame::idFromNumber(11), total, 0, total - 5}, headerOnly.data());
  frame::writeHeader({frame::idFromNumber(11), total, 1, 5}, secondChunk.data());
  headerOnly += inner.substr(0, inner.size() - 5);
  secondChunk += "stale";
  const std::string big = frame::encodeMessage(frame::idFromNumber(11), pattern(20000));
  const std::pair<std::string, std::string> cases[] = {
      {big.substr(0, 9000), ""},  // in the middle of a chunk
      {headerOnly, secondChunk},  // between two chunks
  };
  for (const auto& [before, after] : cases) {
    Pair p(200);
    RawPeer raw(p.hub.port());
    ASSERT_TRUE(p.hub.trust(p.rawConnection()));
    raw.write(before);
    std::this_thread::sleep_for(600ms);
    // Without the reset these bytes would be taken for the stale message's rest.
    raw.write(after + frame::encodeMessage(frame::idFromNumber(12), "fresh"));
    ASSERT_TRUE(p.hubEvents.waitKind(DeskListener::kMessage));
    EXPECT_EQ(p.hubEvents.firstOf(DeskListener::kMessage).data, "fresh") << before.size();
    EXPECT_EQ(p.hubEvents.countKind(DeskListener::kGone), 0u);
  }
}

TEST(Transport, DeskThatStopsReadingIsDroppedAndBounded) {
  Pair p(300);
  RawPeer raw(p.hub.port());  // never reads
  ASSERT_TRUE(p.hubEvents.waitFor([](const auto& ev) { return ev.size() >= 2; }));
  const long long rawConnection = p.hubEvents.events()[1].connection;
  const std::string big = pattern(1 << 20);
  int accepted = 0;
  while (accepted < 1000 && p.hub.send(rawConnection, big)) ++accepted;
  // The queue is capped well before 1000 MiB, and the desk is given up.
  EXPECT_LT(accepted, 200);
  ASSERT_TRUE(p.hubEvents.waitKind(DeskListener::kGone, 5s));
  EXPECT_EQ(p.hubEvents.firstOf(DeskListener::kGone).connection, rawConnection);
  // The other desk was never held up.
  ASSERT_TRUE(p.hub.send(p.connection, "still here"));
  ASSERT_TRUE(p.deskEvents.waitKind(HubLink::kMessage));
}

// The tags reported for `connection` in events of `kind`, in order.
std::vector<std::uint64_t> tagsOf(const std::vector<LinkEvent>& events, int kind, long long connection) {
  std::vector<std::uint64_t> out;
  for (const auto& e : events)
    if (e.kind == kind && e.connection == connection) out.insert(out.end(), e.tags.begin(), e.tags.end());
  return out;
}

std::size_t indexOf(const std::vector<LinkEvent>& events, int kind, long long connection) {
  for (std::size_t i = 0; i < events.size(); ++i)
    if (events[i].kind == kind && events[i].connection == connection) return i;
  return events.size();
}

TEST(Transport, TaggedMessagesAreReportedOnceAcknowledgedOrNot) {
  Pair p(400);  // acknowledgements are looked at every 100 ms
  // Predicates of waitFor are given the events: the recorder is locked then.
  const auto acknowledged = [](const auto& ev, long long c) { return tagsOf(ev, DeskListener::kAcknowledged, c); };
  const auto unacknowledged = [](const auto& ev, long long c) {
    return tagsOf(ev, DeskListener::kUnacknowledged, c);
  };
  ASSERT_TRUE(p.hub.send(p.connection, "one", 1));
  ASSERT_TRUE(p.hub.send(p.connection, "untagged"));
  ASSERT_TRUE(p.hub.send(p.connection, "two", 2));
  ASSERT_TRUE(p.hubEvents.waitFor([&](const auto& ev) { return acknowledged(ev, p.connection).size() >= 2; }));
  EXPECT_EQ(acknowledged(p.hubEvents.events(), p.connection), (std::vector<std::uint64_t>{1, 2}));

  // Peers that read nothing: what their kernel took is acknowledged, what
  // stays behind a full window is not, whether the peer is dropped for
  // taking nothing or the hub disconnects it.
  RawPeer dropped(p.hub.port());
  RawPeer disconnected(p.hub.port());
  ASSERT_TRUE(p.hubEvents.waitFor([](const auto& ev) { return ev.size() >= 4; }));
  std::vector<long long> raws;
  for (const auto& e : p.hubEvents.events())
    if (e.kind == DeskListener::kConnected && e.connection != p.connection) raws.push_back(e.connection);
  ASSERT_EQ(raws.size(), 2u);
  const std::string filler = pattern(256 << 10);
  for (const long long c : raws) {
    ASSERT_TRUE(p.hub.send(c, "taken", 10 + c));
    ASSERT_TRUE(p.hubEvents.waitFor([&](const auto& ev) { return !acknowledged(ev, c).empty(); }));
    ASSERT_TRUE(p.hub.send(c, filler));
    ASSERT_TRUE(p.hub.send(c, "stuck", 20 + c));
    ASSERT_TRUE(p.hub.send(c, "stuck too", 30 + c));
  }
  p.hub.disconnect(raws[1]);
  ASSERT_TRUE(p.hubEvents.waitFor([&](const auto& ev) {
    return !unacknowledged(ev, raws[0]).empty() && !unacknowledged(ev, raws[1]).empty();
  }));
  const auto ev = p.hubEvents.events();
  for (const long long c : raws) {
    EXPECT_EQ(acknowledged(ev, c), std::vector<std::uint64_t>{std::uint64_t(10 + c)});
    EXPECT_EQ(unacknowledged(ev, c), (std::vector<std::uint64_t>{std::uint64_t(20 + c), std::uint64_t(30 + c)}));
  }
  // The gone event comes first; a disconnected peer has none.
  EXPECT_LT(indexOf(ev, DeskListener::kGone, raws[0]), indexOf(ev, DeskListener::kUnacknowledged, raws[0]));
  EXPECT_EQ(indexOf(ev, DeskListener::kGone, raws[1]), ev.size());
  EXPECT_TRUE(unacknowledged(ev, p.connection).empty());
}

TEST(Transport, ADeskWhoseQueueIsFullIsEndedNotSkipped) {
  Pair p;
  RawPeer slow(p.hub.port());
  const long long slowConnection = p.rawConnection();
  // A slow line: it keeps taking bytes, so it is never silent for long.
  std::atomic<bool> ended{false};
  std::thread reader([&] {
    char buf[4096];
    asio::error_code ec;
    while (!ec) {
      slow.socket.read_some(asio::buffer(buf), ec);
      std::this_thread::sleep_for(2ms);
    }
    ended = true;
  });
  const std::string big = pattern(1 << 20);
  std::uint64_t tag = 1;
  while (tag < 1000 && p.hub.send(slowConnection, big, tag)) ++tag;
  const std::uint64_t refused = tag;
  EXPECT_GE(refused, 64u);
  EXPECT_LT(refused, 100u);
  // Not skipped while later messages pass: the connection ends, and every
  // message taken is reported, the refused one nowhere.
  ASSERT_TRUE(p.hubEvents.waitKind(DeskListener::kUnacknowledged, 10s));
  const auto ev = p.hubEvents.events();
  EXPECT_LT(indexOf(ev, DeskListener::kGone, slowConnection), indexOf(ev, DeskListener::kUnacknowledged, slowConnection));
  EXPECT_FALSE(p.hub.send(slowConnection, "later"));
  auto reported = tagsOf(ev, DeskListener::kAcknowledged, slowConnection);
  const auto unacknowledged = tagsOf(ev, DeskListener::kUnacknowledged, slowConnection);
  EXPECT_GT(unacknowledged.size(), 50u);
  reported.insert(reported.end(), unacknowledged.begin(), unacknowledged.end());
  std::vector<std::uint64_t> taken(refused - 1);
  std::iota(taken.begin(), taken.end(), 1);
  EXPECT_EQ(reported, taken);
  // The peer is reset at once, not after its line has carried what the
  // kernel held.
  reader.join();
  EXPECT_TRUE(ended);
  ASSERT_TRUE(p.hub.send(p.connection, "still here"));
  ASSERT_TRUE(p.deskEvents.waitKind(HubLink::kMessage));
}

TEST(Transport, OneTextToManyArrivesWholeUnderEachConnectionsOwnId) {
  Pair p;
  Recorder secondEvents;
  HubLink second;
  ASSERT_TRUE(second.connect(p.hub.port(), "127.0.0.1", secondEvents.handler()));
  ASSERT_TRUE(p.hubEvents.waitFor([](const auto& ev) { return ev.size() >= 2; }));
  const long long other = p.hubEvents.events()[1].connection;
  ASSERT_TRUE(p.hub.trust(other));
  // The first desk's counter a step ahead.
  ASSERT_TRUE(p.hub.send(p.connection, "own"));
  ASSERT_TRUE(p.deskEvents.waitCount(1));
  const std::size_t sizes[] = {1, 8192 - 22, 65543, 1 << 20};
  for (std::size_t i = 0; i < std::size(sizes); ++i) {
    const std::string d = pattern(sizes[i], static_cast<unsigned>(i + 7));
    EXPECT_EQ(p.hub.sendToEach({p.connection, other, 999999}, d), 2u);
    ASSERT_TRUE(p.deskEvents.waitCount(i + 2));
    ASSERT_TRUE(secondEvents.waitCount(i + 1));
    EXPECT_TRUE(p.deskEvents.events().back().data == d) << sizes[i];
    EXPECT_TRUE(secondEvents.events().back().data == d) << sizes[i];
  }
  std::string ids;
  for (const auto& e : p.deskEvents.events()) ids += frame::idText(e.id) + " ";
  for (const auto& e : secondEvents.events()) ids += frame::idText(e.id) + " ";
  EXPECT_EQ(ids, "0006 0007 0008 0009 0005 0006 0007 0008 0009 ");
  EXPECT_TRUE(p.hubEvents.waitFor([&](const auto&) { return p.hub.queuedBytesInAll() == 0; }, 5s));
}

TEST(Transport, QueuesTogetherStayWithinTheCeilingTheDeskFurthestBehindEndedFirst) {
  Recorder hubEvents, deskEvents;
  DeskListener hub;
  constexpr std::size_t kCeiling = 48u << 20;
  hub.setSendCeiling(kCeiling);
  ASSERT_TRUE(hub.listen(0, hubEvents.handler(), "127.0.0.1"));
  HubLink desk;
  ASSERT_TRUE(desk.connect(hub.port(), "127.0.0.1", deskEvents.handler()));
  ASSERT_TRUE(hubEvents.waitKind(DeskListener::kConnected));
  RawPeer behind(hub.port()), slow(hub.port());  // neither ever reads
  ASSERT_TRUE(hubEvents.waitFor([](const auto& ev) { return ev.size() >= 3; }));
  const auto ev = hubEvents.events();
  const long long reader = ev[0].connection, furthest = ev[1].connection, next = ev[2].connection;
  for (long long c : {reader, furthest, next}) ASSERT_TRUE(hub.trust(c));
  const std::string big = pattern(1 << 20);
  for (int i = 0; i < 16; ++i) ASSERT_TRUE(hub.send(furthest, big));
  for (int i = 0; i < 64; ++i) {
    hub.sendToEach({reader, furthest, next}, big);
    // Each broadcast is held once, however many queues hold it; an ended
    // queue is freed on the event loop a moment later.
    EXPECT_LE(hub.queuedBytesInAll(), kCeiling + (16u << 20)) << i;
    // The reader keeps up (on a loaded machine it might not, and a reader
    // as far behind as the others may rightly be ended).
    ASSERT_TRUE(deskEvents.waitCount(static_cast<std::size_t>(i) + 1, 30s)) << i;
  }
  ASSERT_TRUE(hubEvents.waitKind(DeskListener::kGone, 10s));
  EXPECT_EQ(hubEvents.firstOf(DeskListener::kGone).connection, furthest);
  EXPECT_TRUE(hubEvents.waitFor([&](const auto&) { return hub.queuedBytesInAll() <= kCeiling; }, 10s));
  // The desk that reads got every one.
  ASSERT_TRUE(deskEvents.waitCount(64, 30s));
  for (const auto& e : deskEvents.events()) EXPECT_TRUE(e.data == big);
}

TEST(Transport, CloseFromAnotherThreadWhileTheHandlerBlocks) {
  Recorder hubEvents, again;
  std::promise<void> entered, release;
  DeskListener hub;
  ASSERT_TRUE(hub.listen(0, hubEvents.handler(), "127.0.0.1"));
  HubLink desk;
  auto releaseFuture = release.get_future().share();
  ASSERT_TRUE(desk.connect(hub.port(), "127.0.0.1", [&, releaseFuture](const LinkEvent&) {
    entered.set_value();
    releaseFuture.wait();  // like the GUI thread carrying out window changes
  }));
  ASSERT_TRUE(hubEvents.waitKind(DeskListener::kConnected));
  const long long c = hubEvents.firstOf(DeskListener::kConnected).connection;
  ASSERT_TRUE(hub.send(c, "one"));
  ASSERT_TRUE(hub.send(c, "two"));
  entered.get_future().wait();

  auto closing = std::async(std::launch::async, [&] { desk.close(); });
  ASSERT_EQ(closing.wait_for(3s), std::future_status::ready) << "close waited for the handler";
  EXPECT_FALSE(desk.isOpen());

  // Connecting again at once works; the new connection's events follow
  // once the blocked handler returns, and the old "two" is not delivered.
  ASSERT_TRUE(desk.connect(hub.port(), "127.0.0.1", again.handler()));
  ASSERT_TRUE(hubEvents.waitFor([](const auto& ev) {
    return std::count_if(ev.begin(), ev.end(), [](const auto& e) { return e.kind == DeskListener::kConnected; }) == 2;
  }));
  long long c2 = 0;
  for (const auto& e : hubEvents.events())
    if (e.kind == DeskListener::kConnected) c2 = e.connection;
  EXPECT_NE(c2, c);
  ASSERT_TRUE(hub.send(c2, "new"));
  release.set_value();
  ASSERT_TRUE(again.waitCount(1));
  std::this_thread::sleep_for(100ms);
  const auto ev = again.events();
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(ev[0].data, "new");
}

TEST(Transport, ReconnectFromInsideTheDisconnectedHandler) {
  Recorder hubEvents, deskEvents;
  std::atomic<bool> reconnected{false};
  std::function<void(const LinkEvent&)> handler;
  DeskListener hub;
  ASSERT_TRUE(hub.listen(0, hubEvents.handler(), "127.0.0.1"));
  HubLink desk;
  handler = [&](const LinkEvent& e) {
    deskEvents.add(e);
    if (e.kind == HubLink::kDisconnected && !reconnected) {
      // The link counts as closed while its disconnected event is handled.
      EXPECT_FALSE(desk.isOpen());
      EXPECT_FALSE(desk.send("x"));
      reconnected = desk.connect(hub.port(), "127.0.0.1", handler);
    }
  };
  ASSERT_TRUE(desk.connect(hub.port(), "127.0.0.1", handler));
  ASSERT_TRUE(hubEvents.waitKind(DeskListener::kConnected));
  hub.disconnect(hubEvents.firstOf(DeskListener::kConnected).connection);
  ASSERT_TRUE(hubEvents.waitFor([](const auto& ev) { return ev.size() >= 2; }));
  for (int i = 0; i < 500 && !reconnected; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(reconnected);
  EXPECT_TRUE(desk.isOpen());
  ASSERT_TRUE(desk.send("after reconnect"));
  ASSERT_TRUE(hubEvents.waitKind(DeskListener::kMessage));
  EXPECT_EQ(hubEvents.firstOf(DeskListener::kMessage).connection, hubEvents.events()[1].connection);
  // The desk's counter runs on across connections.
  EXPECT_EQ(frame::idText(hubEvents.firstOf(DeskListener::kMessage).id), "0011");
}

TEST(Transport, HandlerMayStopTheListenerAndNumbersAreNotReused) {
  Recorder hubEvents, ra, rb;
  std::vector<long long> numbers;
  DeskListener hub;
  ASSERT_TRUE(hub.listen(0, [&](const LinkEvent& e) {
    hubEvents.add(e);
    if (e.kind == DeskListener::kMessage && e.data == "stop") {
      hub.send(e.connection, "bye");
      hub.stop();
    }
  }, "127.0.0.1"));
  const int port = hub.port();
  for (int i = 0; i < 3; ++i) {
    Recorder r;
    HubLink desk;
    ASSERT_TRUE(desk.connect(port, "127.0.0.1", r.handler()));
    ASSERT_TRUE(hubEvents.waitFor([&](const auto& ev) { return ev.size() >= static_cast<std::size_t>(2 * i + 1); }));
    numbers.push_back(hubEvents.events().back().connection);
    desk.close();
    ASSERT_TRUE(hubEvents.waitFor([&](const auto& ev) { return ev.size() >= static_cast<std::size_t>(2 * i + 2); }));
  }
  EXPECT_LT(numbers[0], numbers[1]);
  EXPECT_LT(numbers[1], numbers[2]);

  HubLink a, b;
  ASSERT_TRUE(a.connect(port, "127.0.0.1", ra.handler()));
  ASSERT_TRUE(b.connect(port, "127.0.0.1", rb.handler()));
  ASSERT_TRUE(hubEvents.waitFor([](const auto& ev) { return ev.size() >= 8; }));
  ASSERT_TRUE(a.send("stop"));
  // Stop closes every connection; both desks see their link lost.
  ASSERT_TRUE(ra.waitKind(HubLink::kDisconnected));
  ASSERT_TRUE(rb.waitKind(HubLink::kDisconnected));
  EXPECT_FALSE(hub.isListening());
  // Listening again after a stop works.
  ASSERT_TRUE(hub.listen(0, hubEvents.handler(), "127.0.0.1"));
}

// The hub's handler uses the hub's state; stop() from outside must not
// return while a handler is still running on it.
TEST(Transport, StopFromOutsideWaitsForTheRunningHandler) {
  std::atomic<bool> inHandler{false}, handlerDone{false};
  DeskListener hub;
  ASSERT_TRUE(hub.listen(0, [&](const LinkEvent& e) {
    if (e.kind != DeskListener::kMessage) return;
    inHandler = true;
    std::this_thread::sleep_for(300ms);
    handlerDone = true;
  }, "127.0.0.1"));
  Recorder r;
  HubLink desk;
  ASSERT_TRUE(desk.connect(hub.port(), "127.0.0.1", r.handler()));
  ASSERT_TRUE(desk.send("slow"));
  for (int i = 0; i < 500 && !inHandler; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(inHandler);
  hub.stop();
  EXPECT_TRUE(handlerDone);
}

// Until trust() a connection may announce login-sized messages only: a larger
// one ends it (nothing of that message is gathered, nothing after it heard).
TEST(Transport, UntrustedConnectionsCarryOnlyLoginSizedMessages) {
  const std::size_t limit = DeskListener::kUntrustedLimit;
  std::size_t atLimit = limit;
  while (frame::innerLength(atLimit) > limit) --atLimit;
  ASSERT_EQ(frame::innerLength(atLimit), limit);
  const struct {
    const char* what;
    bool trusted;
    std::size_t size;
    bool carried;
  } cases[] = {
      {"at the limit", false, atLimit, true},
      {"a byte over", false, atLimit + 1, false},
      {"1 MiB", false, 1 << 20, false},
      {"a byte over, trusted", true, atLimit + 1, true},
      {"1 MiB, trusted", true, 1 << 20, true},
  };
  for (const auto& c : cases) {
    Pair p(20000, c.trusted);
    const std::string d = pattern(c.size);
    ASSERT_TRUE(p.desk.send(d)) << c.what;
    // Refused when the hub was quicker to end the connection.
    const bool afterQueued = p.desk.send("after");
    if (c.carried) {
      ASSERT_TRUE(afterQueued) << c.what;
      ASSERT_TRUE(p.hubEvents.waitFor([](const auto& ev) { return ev.size() >= 3; })) << c.what;
      const auto got = messageData(p.hubEvents.events(), DeskListener::kMessage);
      ASSERT_EQ(got.size(), 2u) << c.what;
      EXPECT_TRUE(got[0] == d) << c.what;
      EXPECT_EQ(got[1], "after") << c.what;
      std::this_thread::sleep_for(100ms);
      EXPECT_EQ(p.hubEvents.countKind(DeskListener::kGone), 0u) << c.what;
    } else {
      ASSERT_TRUE(p.hubEvents.waitKind(DeskListener::kGone, 5s)) << c.what;
      EXPECT_EQ(p.hubEvents.countKind(DeskListener::kMessage), 0u) << c.what;
      ASSERT_TRUE(p.deskEvents.waitKind(HubLink::kDisconnected, 5s)) << c.what;
    }
  }

  // The header alone is enough: no waiting for the bytes it announces.
  Pair p;
  RawPeer raw(p.hub.port());
  const long long stranger = p.rawConnection();
  std::string header(frame::kHeaderSize, '\0');
  frame::writeHeader({frame::idFromNumber(11), frame::kMaxTotal, 0, frame::kMaxChunk}, header.data());
  raw.write(header);
  ASSERT_TRUE(p.hubEvents.waitKind(DeskListener::kGone, 5s));
  EXPECT_EQ(p.hubEvents.firstOf(DeskListener::kGone).connection, stranger);
  EXPECT_FALSE(p.hub.trust(stranger));
}

// Small messages count too: while the handler is busy a stranger is read
// only until about one limit of its messages waits, and trusting it resumes
// reading even though nothing else would.
TEST(Transport, StrangerIsNotReadWhileItsMessagesWaitUntilTrusted) {
  // 40 bytes each on the wire and no data: 40 MB, four times what a trusted
  // desk may have waiting when each message counts 256 bytes.
  constexpr std::size_t kMessages = 1000000;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<std::size_t> heard{0};
  Recorder connected;
  DeskListener hub;
  ASSERT_TRUE(hub.listen(0, [&](const LinkEvent& e) {
    if (e.kind == DeskListener::kConnected) connected.add(e);
    if (e.kind != DeskListener::kMessage) return;
    if (heard++ == 0) released.wait();
  }, "127.0.0.1"));
  RawPeer raw(hub.port());
  // Little held on the sending side, so the stall shows what the hub read.
  raw.socket.set_option(asio::socket_base::send_buffer_size(64 * 1024));
  ASSERT_TRUE(connected.waitKind(DeskListener::kConnected));
  const long long stranger = connected.firstOf(DeskListener::kConnected).connection;

  std::string flood;
  for (std::size_t i = 0; i < kMessages; ++i) frame::encodeMessage(frame::idFromNumber(11), "", flood);
  std::atomic<std::size_t> written{0};
  std::thread writer([&] {
    asio::error_code ec;
    for (std::size_t at = 0; at < flood.size() && !ec; at += 65536) {
      const std::size_t n = std::min<std::size_t>(65536, flood.size() - at);
      asio::write(raw.socket, asio::buffer(flood.data() + at, n), ec);
      if (!ec) written += n;
    }
  });
  // The writer stalls once the kernel's buffers are full.
  std::size_t seen = 0;
  for (int i = 0; i < 50 && (seen == 0 || written != seen); ++i) {
    seen = written;
    std::this_thread::sleep_for(200ms);
  }
  const std::size_t stalledAt = written;
  EXPECT_EQ(written.load(), seen) << "the stranger was read on and on";
  // What waits for the handler plus the kernel's buffers.
  EXPECT_LT(stalledAt, 8u << 20);

  ASSERT_TRUE(hub.trust(stranger));
  release.set_value();
  for (int i = 0; i < 3000 && heard < kMessages; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(heard.load(), kMessages) << "stalled after " << stalledAt << " bytes";
  hub.stop();  // ends a writer that is still stuck
  writer.join();
  EXPECT_EQ(written.load(), flood.size());
}

namespace {

// A raw peer from any 127/8 address, closed with the test.
struct StrangerSocket {
  int fd;
  StrangerSocket(int port, const std::string& from) : fd(testsupport::connectFrom(from, port)) {}
  ~StrangerSocket() {
    if (fd >= 0) ::close(fd);
  }
  StrangerSocket(const StrangerSocket&) = delete;
  bool closedSilently(std::chrono::milliseconds wait = std::chrono::seconds(5)) const {
    return testsupport::closedByFarEnd(fd, wait);
  }
};

std::string address127(int n) { return "127.0.3." + std::to_string(n); }

void raiseOpenFileLimit() {
  rlimit files{};
  ::getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &files);
}

}  // namespace

// A stranger waits for its login: closed at the login deadline only while
// its address holds more than 8 strangers (or the listener more than 500),
// else at the idle deadline. A desk that logged in stays.
TEST(Transport, StrangersWaitForTheirLoginUnlessTheyCrowd) {
  Recorder events;
  DeskListener hub;
  hub.setLoginDeadlineMs(300);
  ASSERT_TRUE(hub.listen(0, events.handler(), "127.0.0.1"));
  StrangerSocket waiting(hub.port(), "127.0.0.1");
  ASSERT_TRUE(events.waitKind(DeskListener::kConnected));
  const long long agent = events.firstOf(DeskListener::kConnected).connection;
  std::vector<std::unique_ptr<StrangerSocket>> crowd;
  for (std::size_t i = 0; i <= DeskListener::kCrowdedPerAddress; ++i)
    crowd.push_back(std::make_unique<StrangerSocket>(hub.port(), "127.0.3.9"));
  const auto start = std::chrono::steady_clock::now();
  // The oldest of the crowd goes at the deadline, leaving 8 of that address.
  ASSERT_TRUE(crowd.front()->closedSilently());
  EXPECT_GE(std::chrono::steady_clock::now() - start, 250ms);
  ASSERT_TRUE(events.waitKind(DeskListener::kGone));
  EXPECT_EQ(events.countKind(DeskListener::kGone), 1u);
  EXPECT_NE(events.firstOf(DeskListener::kGone).connection, agent);
  // Connected before the crowd, so past the deadline too: it still logs in.
  EXPECT_TRUE(hub.trust(agent));
  for (std::size_t i = 1; i < crowd.size(); ++i) EXPECT_FALSE(crowd[i]->closedSilently(0ms)) << i;
}

TEST(Transport, StrangersAreClosedAtTheIdleDeadlineDesksStay) {
  Recorder events;
  DeskListener hub;
  hub.setLoginDeadlineMs(100);
  hub.setIdleStrangerDeadlineMs(300);
  ASSERT_TRUE(hub.listen(0, events.handler(), "127.0.0.1"));
  Recorder deskEvents;
  HubLink desk;
  ASSERT_TRUE(desk.connect(hub.port(), "127.0.0.1", deskEvents.handler()));
  ASSERT_TRUE(events.waitKind(DeskListener::kConnected));
  const long long trusted = events.firstOf(DeskListener::kConnected).connection;
  ASSERT_TRUE(hub.trust(trusted));

  const auto start = std::chrono::steady_clock::now();
  StrangerSocket stranger(hub.port(), "127.0.0.1");
  ASSERT_TRUE(stranger.closedSilently());
  EXPECT_GE(std::chrono::steady_clock::now() - start, 250ms);
  ASSERT_TRUE(events.waitKind(DeskListener::kGone));
  EXPECT_NE(events.firstOf(DeskListener::kGone).connection, trusted);

  // Well past its own deadline, the trusted desk is still served.
  std::this_thread::sleep_for(400ms);
  ASSERT_TRUE(hub.send(trusted, "still here"));
  ASSERT_TRUE(deskEvents.waitKind(HubLink::kMessage));
  EXPECT_EQ(events.countKind(DeskListener::kGone), 1u);
}

// Beyond a cap the oldest stranger makes room: of the newcomer's address
// when that address has too many, else of all. Trusted desks are never
// closed for it; beyond the connection limit with only desks left, the
// newcomer is refused.
TEST(Transport, StrangersBeyondTheCapsMakeRoomOldestFirst) {
  raiseOpenFileLimit();
  struct Case {
    const char* what;
    std::size_t connectionLimit;
    int desks;      // trusted, connected first
    int addresses;  // strangers spread over this many addresses, then one more from the first
    int strangers;
    int closed;     // which of the strangers goes (its index), -1: the newcomer is refused
  };
  const int perAddress = int(DeskListener::kStrangersPerAddress);
  const int inAll = int(DeskListener::kStrangersInAll);
  const Case cases[] = {
      {"one address over its cap", SIZE_MAX, 0, 2, 2 * perAddress, 0},
      // Spread thin, so no address reaches its cap: 1,999 others stay, 1 goes.
      {"over the cap in all", SIZE_MAX, 0, inAll / 40, inAll, 0},
      {"over the connection limit", 10, 3, 7, 7, 0},
      {"over the connection limit with desks only", 3, 3, 1, 0, -1},
  };
  for (const Case& c : cases) {
    Recorder events;
    DeskListener hub;
    hub.setConnectionLimit(c.connectionLimit);
    ASSERT_TRUE(hub.listen(0, events.handler(), "127.0.0.1")) << c.what;
    std::vector<std::unique_ptr<HubLink>> desks;
    for (int i = 0; i < c.desks; ++i) {
      desks.push_back(std::make_unique<HubLink>());
      ASSERT_TRUE(desks.back()->connect(hub.port(), "127.0.0.1", [](const LinkEvent&) {})) << c.what;
      ASSERT_TRUE(events.waitCount(i + 1)) << c.what;
      ASSERT_TRUE(hub.trust(events.events()[i].connection)) << c.what;
    }
    std::vector<std::unique_ptr<StrangerSocket>> strangers;
    for (int i = 0; i < c.strangers; ++i)
      strangers.push_back(std::make_unique<StrangerSocket>(hub.port(), address127(1 + i % c.addresses)));
    // Spread round-robin: the first address sends the newcomer.
    strangers.push_back(std::make_unique<StrangerSocket>(hub.port(), address127(1)));
    const std::size_t total = c.desks + strangers.size();
    const bool refused = c.closed < 0;
    ASSERT_TRUE(events.waitFor([&](const auto& ev) {
      std::size_t connected = 0, gone = 0;
      for (const auto& e : ev) (e.kind == DeskListener::kConnected ? connected : gone) += 1;
      return connected == (refused ? total - 1 : total) && gone == (refused ? 0 : 1);
    })) << c.what;
    const std::size_t which = refused ? strangers.size() - 1 : std::size_t(c.closed);
    EXPECT_TRUE(strangers[which]->closedSilently()) << c.what;
    if (!refused) EXPECT_EQ(events.firstOf(DeskListener::kGone).connection, events.events()[c.desks + which].connection)
        << c.what;
    for (int i = 0; i < c.desks; ++i) EXPECT_TRUE(desks[i]->isOpen()) << c.what;
  }
}

// An office behind one address: somebody guesses kefu1's password on
// connection after connection while her own login waits for its check. The
// newcomers close the silent strangers of that address, never hers, until
// the hub settles it (its answer given): then it counts again, as the
// newest. The settling here comes from inside the handler.
TEST(Transport, AStrangerWhoseMessageTheHubHoldsIsNotClosedToMakeRoom) {
  raiseOpenFileLimit();
  Recorder events;
  DeskListener hub;
  hub.setLoginDeadlineMs(10 * 60 * 1000);  // the caps alone, however slow the machine
  ASSERT_TRUE(hub.listen(0, [&](const LinkEvent& e) {
    if (e.kind == DeskListener::kMessage && e.data == "answered") hub.settleStranger(e.connection);
    events.add(e);
  }, "127.0.0.1"));
  const auto connected = [&](std::size_t n) {
    return events.waitKindCount(DeskListener::kConnected, n) && events.countKind(DeskListener::kConnected) == n;
  };
  const auto goneOf = [&] {
    std::vector<long long> gone;
    for (const auto& e : events.of(DeskListener::kGone)) gone.push_back(e.connection);
    return gone;
  };
  RawPeer agent(hub.port());
  const timeval readLimit{5, 0};
  ::setsockopt(agent.socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &readLimit, sizeof readLimit);
  ASSERT_TRUE(connected(1));
  const long long kefu1 = events.firstOf(DeskListener::kConnected).connection;
  agent.write(frame::encodeMessage(frame::idFromNumber(11), pattern(300)));
  ASSERT_TRUE(events.waitKind(DeskListener::kMessage));

  const std::size_t perAddress = DeskListener::kStrangersPerAddress;
  std::vector<std::unique_ptr<StrangerSocket>> silent;
  const auto arrive = [&](std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) silent.push_back(std::make_unique<StrangerSocket>(hub.port(), "127.0.0.1"));
  };
  // The address's cap, kefu1 the oldest and counted no longer, then more.
  arrive(perAddress);
  arrive(10);
  // Each connected event comes after the gone events of those closed for it.
  ASSERT_TRUE(connected(1 + perAddress + 10));
  const auto connections = events.of(DeskListener::kConnected);
  std::vector<long long> oldestSilent;
  for (std::size_t i = 1; i <= 10; ++i) oldestSilent.push_back(connections[i].connection);
  EXPECT_EQ(goneOf(), oldestSilent);
  for (std::size_t i = 0; i < 10; ++i) EXPECT_TRUE(silent[i]->closedSilently()) << i;
  EXPECT_FALSE(silent[10]->closedSilently(0ms));

  // Still served: the hub's answer reaches her.
  ASSERT_TRUE(hub.send(kefu1, "login answer"));
  frame::FrameDecoder decoder;
  std::vector<frame::Message> read;
  char buf[4096];
  asio::error_code ec;
  while (read.empty() && !ec) {
    const std::size_t n = agent.socket.read_some(asio::buffer(buf), ec);
    ASSERT_EQ(decoder.feed({buf, n}, read), frame::FrameDecoder::Status::Ok);
  }
  ASSERT_FALSE(ec) << ec.message();
  EXPECT_EQ(read.front().data, "login answer");

  // Answered: counted again, as the newest. The silent ones left (as many
  // as the cap) go first, the first newcomer making room for her too.
  agent.write(frame::encodeMessage(frame::idFromNumber(12), "answered"));
  ASSERT_TRUE(events.waitKindCount(DeskListener::kMessage, 2));
  arrive(perAddress - 1);
  ASSERT_TRUE(connected(2 * perAddress + 10));
  const auto gone = goneOf();
  EXPECT_EQ(gone.size(), perAddress + 10);
  EXPECT_EQ(std::count(gone.begin(), gone.end(), kefu1), 0);
  arrive(1);
  ASSERT_TRUE(connected(2 * perAddress + 11));
  EXPECT_EQ(goneOf().back(), kefu1);
  EXPECT_TRUE(testsupport::closedByFarEnd(agent.socket.native_handle()));
}

// Keepalive on both ends of a desk connection: a peer that vanished while
// neither had anything to send is found out.
// LibreOffice started by the desk, or any program started by the hub, must
// not hold the desk's connection or the hub's port open after they close it.
TEST(Transport, NoSocketIsHandedToAProgramStartedMeanwhile) {
  Pair p;
  ASSERT_GE(testsupport::socketsOpenHere(), 3);  // the listener and both ends
  EXPECT_EQ(testsupport::socketsAChildInherits(), std::vector<std::string>{});
}

TEST(Transport, BothEndsOfADeskConnectionProbeAQuietPeer) {
  Pair p;
  const int deskEnd = testsupport::socketTo(p.hub.port());
  ASSERT_GE(deskEnd, 0);
  const int hubEnd = testsupport::farEndOf(deskEnd);
  ASSERT_GE(hubEnd, 0);
  const testsupport::KeepAliveOptions expected{true, 60, 10, 3};
  EXPECT_EQ(testsupport::keepAliveOf(hubEnd), expected);
  EXPECT_EQ(testsupport::keepAliveOf(deskEnd), expected);
}
