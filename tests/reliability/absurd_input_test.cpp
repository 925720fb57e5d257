// Connections that never log in, by the thousand, and connections that send
// nonsense: chunk headers that stall, absurd lengths, a byte a second. The
// hub's memory stays bounded and a logged-in desk is still answered.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "protocol/framing.h"
#include "protocol/messages.h"
#include "tests/support/hub_harness.h"
#include "tests/support/child_process.h"
#include "tests/support/loopback.h"

namespace {

using namespace std::chrono_literals;
namespace frame = proto::frame;
namespace msg = proto::msg;

// The CI run holds 300 strangers, OD_RELIABILITY_STRANGERS=10000 the full
// count (of which the hub keeps its cap in all, the oldest closed first).
int strangerCount() {
  const char* v = std::getenv("OD_RELIABILITY_STRANGERS");
  return v && std::atoi(v) > 0 ? std::atoi(v) : 300;
}

// The hub's side of the connections, held in this process.
bool raiseFileLimit(int connections) {
  rlimit files{};
  ::getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &files);
  return files.rlim_cur >= static_cast<rlim_t>(connections) + 500;
}

using reliability::sendAll;
int connectTo(int port) { return reliability::connectLoopback(port); }

std::string header(std::int32_t total, std::int32_t index, std::int32_t length, const char* magic = "EMSG") {
  char raw[frame::kHeaderSize];
  std::memcpy(raw, magic, 4);
  std::memcpy(raw + 4, "0011", 4);
  std::memcpy(raw + 8, &total, 4);  // little-endian on the machines we run on
  std::memcpy(raw + 12, &index, 4);
  std::memcpy(raw + 16, &length, 4);
  return std::string(raw, sizeof raw);
}

// Round trips of the logged-in desk's heartbeat, in milliseconds.
std::vector<double> heartbeats(testsupport::DeskPeer& desk, int count, std::chrono::milliseconds pause = {}) {
  std::vector<double> ms;
  for (int i = 0; i < count; ++i) {
    std::this_thread::sleep_for(pause);
    auto t0 = std::chrono::steady_clock::now();
    if (!desk.send(msg::buildHeartbeat("admin"))) break;
    if (!desk.nextWith("youhere|", 10s)) break;
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  return ms;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 1e9;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * v.size()))];
}

TEST(AbsurdInput, ThousandsOfStrangersAndNonsenseLeaveTheDeskServed) {
  OD_REQUIRE_MYSQL();
  const int kIdleConnections = strangerCount();
  if (!raiseFileLimit(kIdleConnections)) GTEST_SKIP() << "open-file limit too low";

  hubtest::HubHarness h;
  auto desk = h.loggedIn("admin");
  const int port = h.service().deskPort();
  const auto before = heartbeats(*desk, 50);
  const long rssStart = testsupport::residentKiB(::getpid());

  testsupport::ChildProcess strangers;
  // 50 from each address: under the cap of one address.
  ASSERT_TRUE(strangers.start({OD_RELIABILITY_PEER, "idle", std::to_string(port), std::to_string(kIdleConnections),
                               std::to_string(kIdleConnections / 50 + 1)}));
  ASSERT_EQ(strangers.readLine(600s).value_or(""), "open " + std::to_string(kIdleConnections));

  std::vector<int> nonsense;
  // Headers that announce a big message, then nothing more.
  for (int i = 0; i < 100; ++i) {
    int s = connectTo(port);
    ASSERT_GE(s, 0);
    sendAll(s, header(frame::kMaxTotal, 0, frame::kMaxChunk) + std::string(100, 'x'));
    nonsense.push_back(s);
  }
  // Absurd lengths, each at the start of a read and behind a complete chunk.
  const std::string complete = frame::encodeMessage(frame::idFromNumber(11), "x");
  for (auto [total, length] : {std::pair{-1, 10}, {0x7fffffff, 10}, {100, 0}, {100, -5}, {100, 1 << 30},
                               {frame::kMaxTotal + 1, 10}}) {
    for (bool behindChunk : {false, true}) {
      int s = connectTo(port);
      ASSERT_GE(s, 0);
      sendAll(s, (behindChunk ? complete : "") + header(total, 0, length) + std::string(64, 'y'));
      nonsense.push_back(s);
    }
  }
  // A login a byte a second, while the desk keeps working.
  std::atomic<bool> stop{false};
  std::thread trickle([&] {
    int s = connectTo(port);
    const std::string wire = frame::encodeMessage(frame::idFromNumber(11), msg::buildLogin("admin", "pw"));
    for (std::size_t i = 0; i < wire.size() && !stop; ++i) {
      sendAll(s, wire.substr(i, 1));
      std::this_thread::sleep_for(1s);
    }
    ::close(s);
  });

  const auto during = heartbeats(*desk, 200, 25ms);  // 5 s of the trickle
  const long rssLoaded = testsupport::residentKiB(::getpid());
  stop = true;
  trickle.join();
  ASSERT_EQ(during.size(), 200u) << "the logged-in desk stopped being answered";

  // All of them go at once: one gone event each, and no roster message, as
  // none of them was a desk.
  strangers.closeInput();
  EXPECT_NE(strangers.wait(30s), -1);
  for (int s : nonsense) ::close(s);
  for (int i = 0; i < 3000 && h.service().rosterSnapshot().size() != 1; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(h.service().rosterSnapshot().size(), 1u);
  const auto after = heartbeats(*desk, 50);
  ASSERT_EQ(after.size(), 50u);

  std::cout << "heartbeat p50/p99 ms: before " << percentile(before, 0.5) << "/" << percentile(before, 0.99)
            << ", with " << kIdleConnections << " strangers " << percentile(during, 0.5) << "/"
            << percentile(during, 0.99) << ", after " << percentile(after, 0.5) << "/" << percentile(after, 0.99)
            << "\nresident KiB: start " << rssStart << ", loaded " << rssLoaded << " (+"
            << (rssLoaded - rssStart) / 1024 << " MiB)\n";
  // Bounded: the strangers' buffers, not what they announce (100 x 64 MiB).
  EXPECT_LT(rssLoaded - rssStart, 512L * 1024);
  EXPECT_LT(percentile(during, 0.99), 1000.0);
}

// Strangers that each announce a 64 MiB message and start sending it, all at
// once: each is ended at its first header, before the hub gathers any of it.
// A desk that logged in still sends and gets messages far larger.
TEST(AbsurdInput, StrangersAnnouncingLargeMessagesAreEndedButDesksAreNot) {
  OD_REQUIRE_MYSQL();
  const int kStrangers = strangerCount();
  if (!raiseFileLimit(kStrangers)) GTEST_SKIP() << "open-file limit too low";
  constexpr std::size_t kEachSends = 1 << 20;

  hubtest::HubHarness h;
  auto desk = h.loggedIn("admin");
  const int port = h.service().deskPort();
  const long rssStart = testsupport::residentKiB(::getpid());
  std::atomic<long> rssPeak{rssStart};
  std::atomic<bool> sampling{true};
  std::thread sampler([&] {
    while (sampling) {
      rssPeak = std::max(rssPeak.load(), testsupport::residentKiB(::getpid()));
      std::this_thread::sleep_for(10ms);
    }
  });

  testsupport::ChildProcess strangers;
  ASSERT_TRUE(strangers.start(
      {OD_RELIABILITY_PEER, "flood", std::to_string(port), std::to_string(kStrangers), std::to_string(kEachSends)}));
  ASSERT_EQ(strangers.readLine(600s).value_or(""), "open " + std::to_string(kStrangers));
  const auto during = heartbeats(*desk, 100, 20ms);
  const std::string report = strangers.readLine(120s).value_or("");
  sampling = false;
  sampler.join();
  strangers.closeInput();
  EXPECT_NE(strangers.wait(30s), -1);
  ASSERT_EQ(during.size(), 100u) << "the logged-in desk stopped being answered";
  EXPECT_NE(report.find(" closed " + std::to_string(kStrangers)), std::string::npos) << report;
  for (int i = 0; i < 3000 && h.service().rosterSnapshot().size() != 1; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(h.service().rosterSnapshot().size(), 1u);

  // A chat as large as is relayed (64 KiB, four times what a stranger may
  // send) comes back whole, and the desk stays.
  const std::string text(64 << 10, 'c');
  ASSERT_TRUE(desk->send(msg::buildChat(text)));
  const auto relay = desk->nextWith(msg::kChat, 10s);
  ASSERT_TRUE(relay.has_value()) << "the desk's large chat was not relayed";
  EXPECT_TRUE(relay->ends_with("|admin|" + text));
  EXPECT_EQ(heartbeats(*desk, 5).size(), 5u);

  std::cout << kStrangers << " strangers announcing 64 MiB each: " << report << "\nheartbeat p50/p99/max ms "
            << percentile(during, 0.5) << "/" << percentile(during, 0.99) << "/" << percentile(during, 1.0)
            << "\nresident KiB: start " << rssStart << ", peak " << rssPeak << " (+"
            << (rssPeak - rssStart) / 1024 << " MiB)\n";
  // A connection's own buffers (about 12 KiB each with 10,000), not what it
  // sent (1 MiB, all of which each used to hold) nor what it announced.
  EXPECT_LT(rssPeak - rssStart, 16L * 1024 + 16L * kStrangers);
  EXPECT_LT(percentile(during, 0.99), 1000.0);
}

}  // namespace

namespace {

// Big messages from connections that never logged in, enciphered with the
// key text every desk installation carries: the hub must not spend its
// time on them while logged-in desks wait.
TEST(AbsurdInput, HugeMessagesFromStrangersDoNotStallTheDesk) {
  OD_REQUIRE_MYSQL();
  hubtest::HubHarness h;
  auto desk = h.loggedIn("admin");
  const int port = h.service().deskPort();
  const auto before = heartbeats(*desk, 20);
  const long rssStart = testsupport::residentKiB(::getpid());

  const std::string wire =
      frame::encodeMessage(frame::idFromNumber(11), h.cipher().encrypt("ihere|" + std::string(48 << 20, 'x')));
  std::vector<std::thread> strangers;
  for (int i = 0; i < 4; ++i)
    strangers.emplace_back([&] {
      int s = connectTo(port);
      sendAll(s, wire);
      std::this_thread::sleep_for(3s);  // open until the hub has it all
      ::close(s);
    });
  const auto during = heartbeats(*desk, 100, 20ms);
  const long rssLoaded = testsupport::residentKiB(::getpid());
  for (auto& t : strangers) t.join();
  ASSERT_EQ(during.size(), 100u);
  std::cout << "heartbeat p50/p99/max ms: before " << percentile(before, 0.5) << "/" << percentile(before, 0.99)
            << ", with 4 strangers sending 48 MiB each " << percentile(during, 0.5) << "/" << percentile(during, 0.99)
            << "/" << percentile(during, 1.0) << "\nresident KiB: start " << rssStart << ", loaded " << rssLoaded
            << " (+" << (rssLoaded - rssStart) / 1024 << " MiB)\n";
  EXPECT_LT(percentile(during, 1.0), 300.0);
  // Each is ended at its header now; before, each was gathered whole.
  EXPECT_LT(rssLoaded - rssStart, 1024L * 1024);
}

}  // namespace
