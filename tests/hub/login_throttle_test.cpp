// The login throttle's schedule on a clock moved by hand: who waits how
// long after how many refusals, and that it forgets.
#include <gtest/gtest.h>

#include <functional>

#include "hub/core/clock.h"
#include "hub/core/login_throttle.h"

namespace {

using hub::LoginThrottle;
using Turn = LoginThrottle::Turn;
using namespace std::chrono_literals;

Turn::Kind turnOf(LoginThrottle& throttle, long long connection, const char* user, const char* address,
                  std::function<void()> check = [] {}) {
  return throttle.holdCheck(connection, user, address, std::move(check)).kind;
}

// Under throttle: the first check takes the free turn, the next one waits.
bool underThrottle(LoginThrottle& throttle, const char* user, const char* address) {
  return turnOf(throttle, 1, user, address) == Turn::Now && turnOf(throttle, 2, user, address) != Turn::Now;
}

TEST(LoginThrottle, DelayDoublesFromOneSecondToAMinuteAfterFiveRefusals) {
  const std::pair<int, std::chrono::milliseconds> table[] = {
      {0, 0s}, {4, 0s}, {5, 1s}, {6, 2s}, {7, 4s}, {8, 8s}, {9, 16s}, {10, 32s}, {11, 60s}, {12, 60s}, {1000, 60s}};
  for (const auto& [failures, delay] : table) EXPECT_EQ(LoginThrottle::delayAfter(failures), delay) << failures;
}

TEST(LoginThrottle, RefusalsCountPerNameAndPerAddressForTenMinutes) {
  hub::ManualClock clock(1000);
  LoginThrottle throttle(clock);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(throttle.refused("kefu1", "10.0.0.1"), 0s) << i;
  // Either key past five holds the answer: the same name from elsewhere, or another name from there.
  EXPECT_EQ(throttle.refused("kefu1", "10.0.0.2"), 1s);
  EXPECT_EQ(throttle.refused("kefu2", "10.0.0.1"), 1s);
  EXPECT_EQ(throttle.refused("kefu2", "10.0.0.3"), 0s);
  clock.advance(9 * 60);
  EXPECT_EQ(throttle.refused("kefu3", "10.0.0.1"), 2s);  // six from there
  clock.advance(60);  // the first five are ten minutes old now
  EXPECT_EQ(throttle.refused("kefu4", "10.0.0.1"), 0s);
  // A name's count goes with its accepted login; the address keeps its own.
  EXPECT_EQ(turnOf(throttle, 1, "kefu4", "10.0.0.1"), Turn::Now);
  throttle.accepted("kefu1", "10.0.0.2");
  EXPECT_EQ(throttle.refused("kefu1", "10.0.0.9"), 0s);
}

// Checks take turns per name and address: from the guessed address one
// check per delay, a check at most 2 s from its turn waits for it, one
// further off is told how far; the name's owner elsewhere is checked at
// once, and their login there leaves the guesser's turns as they were.
TEST(LoginThrottle, ChecksOfANameTakeTurnsOnlyFromTheAddressItWasGuessedFrom) {
  hub::ManualClock clock(1000);
  LoginThrottle throttle(clock);
  for (int i = 0; i < 5; ++i) throttle.refused("kefu1", "10.0.0.1");
  std::vector<int> ran;
  struct Case {
    long long connection;
    const char* user;
    const char* address;
    Turn::Kind kind;
    std::chrono::milliseconds wait;
  };
  const Case cases[] = {
      {1, "kefu1", "10.0.0.1", Turn::Now, 0s},     // the free turn; the next one 1 s on
      {2, "kefu1", "10.0.0.1", Turn::Held, 1s},    // then 1 s more
      {3, "kefu1", "10.0.0.1", Turn::Held, 2s},    // then 2 s more (one check waiting counts)
      {4, "kefu1", "10.0.0.1", Turn::TooFar, 4s},  // past the longest hold: not held
      {5, "kefu1", "10.0.0.2", Turn::Now, 0s},
      {6, "kefu2", "10.0.0.1", Turn::Now, 0s},
  };
  for (const auto& c : cases) {
    const Turn turn = throttle.holdCheck(c.connection, c.user, c.address, [&, n = c.connection] { ran.push_back(int(n)); });
    EXPECT_EQ(turn.kind, c.kind) << c.connection;
    EXPECT_EQ(turn.wait, c.wait) << c.connection;
  }
  EXPECT_TRUE(throttle.isHolding(2));
  EXPECT_FALSE(throttle.isHolding(4));
  // The name's refusals still hold refused answers from anywhere.
  EXPECT_EQ(throttle.refused("kefu1", "10.0.0.2"), 1s);
  throttle.accepted("kefu1", "10.0.0.2");
  EXPECT_EQ(throttle.refused("kefu1", "10.0.0.3"), 0s);
  clock.advance(1);
  EXPECT_EQ(throttle.runDue(), 1u);
  EXPECT_EQ(ran, std::vector<int>{2});
  clock.advance(1);
  EXPECT_EQ(throttle.runDue(), 1u);
  EXPECT_EQ(ran, (std::vector<int>{2, 3}));
  // The guessed address's next turn is 4 s after the first: 2 s away now.
  EXPECT_EQ(throttle.holdCheck(7, "kefu1", "10.0.0.1", [] {}).wait, 2s);
  throttle.forget(7);
  // An accepted login from the guessed address itself frees its turns.
  throttle.accepted("kefu1", "10.0.0.1");
  EXPECT_EQ(turnOf(throttle, 8, "kefu1", "10.0.0.1"), Turn::Now);
}

// Guesses sent at once on many connections reach the throttle before any
// verdict is in: the checks under way count as refusals to come.
TEST(LoginThrottle, ChecksUnderWayCountAsRefusalsToCome) {
  hub::ManualClock clock(1000);
  LoginThrottle throttle(clock);
  const Turn::Kind expected[] = {Turn::Now, Turn::Now, Turn::Now, Turn::Now, Turn::Now,
                                 Turn::Now, Turn::Held, Turn::TooFar, Turn::TooFar};
  long long connection = 0;
  for (const Turn::Kind kind : expected) {
    const Turn turn = throttle.holdCheck(++connection, "kefu1", "10.0.0.1", [] {});
    EXPECT_EQ(turn.kind, kind) << connection;
    if (turn.kind == Turn::Now) throttle.checkStarted("kefu1", "10.0.0.1");
  }
  // Another address, another name: not held up by them.
  EXPECT_EQ(turnOf(throttle, 20, "kefu1", "10.0.0.2"), Turn::Now);
  EXPECT_EQ(turnOf(throttle, 21, "kefu2", "10.0.0.1"), Turn::Now);
  // The verdicts in, an accepted login from there frees the turns.
  for (int i = 0; i < 6; ++i) throttle.checkEnded("kefu1", "10.0.0.1");
  throttle.accepted("kefu1", "10.0.0.1");
  EXPECT_EQ(turnOf(throttle, 22, "kefu1", "10.0.0.1"), Turn::Now);
}

TEST(LoginThrottle, HeldWorkRunsWhenDueAndNotForAConnectionThatWent) {
  hub::ManualClock clock(1000);
  LoginThrottle throttle(clock);
  std::vector<int> ran;
  throttle.hold(1, 2s, [&] { ran.push_back(1); });
  throttle.hold(2, 1s, [&] { ran.push_back(2); });
  throttle.hold(3, 1s, [&] { ran.push_back(3); });
  EXPECT_TRUE(throttle.isHolding(1));
  throttle.forget(3);
  EXPECT_EQ(throttle.runDue(), 0u);
  clock.advance(2);
  EXPECT_EQ(throttle.runDue(), 2u);
  EXPECT_EQ(ran, (std::vector<int>{2, 1}));
  EXPECT_FALSE(throttle.isHolding(1));
}

TEST(LoginThrottle, GuessesUnderEverNewNamesDoNotPileUp) {
  hub::ManualClock clock(1000);
  LoginThrottle throttle(clock);
  for (int round = 0; round < 20; ++round) {
    for (int i = 0; i < 1000; ++i) throttle.refused("guess" + std::to_string(round * 1000 + i), "10.0.0.1");
    clock.advance(11 * 60);
  }
  // Old names are dropped; the counts that matter are still there.
  for (int i = 0; i < 5; ++i) throttle.refused("kefu1", "10.0.0.2");
  EXPECT_TRUE(underThrottle(throttle, "kefu1", "10.0.0.2"));
  EXPECT_LE(throttle.rememberedKeys(), 2u * 4096u);
}

TEST(LoginThrottle, NamesSprayedFromManyAddressesStayWithinTheCeiling) {
  hub::ManualClock clock(1000);
  LoginThrottle throttle(clock);
  for (int i = 0; i < 5; ++i) throttle.refused("kefu1", "10.0.0.2");
  // 100,000 names from 1,000 addresses within the ten minutes.
  for (int i = 0; i < 100000; ++i) {
    throttle.refused("guess" + std::to_string(i), "10.1." + std::to_string(i % 1000 / 250) + "." + std::to_string(i % 250));
    if (i % 200 == 0) clock.advance(1);
  }
  EXPECT_LE(throttle.rememberedKeys(), 3 * LoginThrottle::kMaxRecords);
  // The name under throttle outlived the sprayed ones.
  EXPECT_TRUE(underThrottle(throttle, "kefu1", "10.0.0.2"));
}

}  // namespace
