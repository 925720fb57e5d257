// The login throttle's schedule on a clock moved by hand: who waits how
// long after how many refusals, and that it forgets.
#include <gtest/gtest.h>

#include "hub/core/clock.h"
#include "hub/core/login_throttle.h"

namespace {

using hub::LoginThrottle;
using namespace std::chrono_literals;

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
  EXPECT_FALSE(throttle.holdCheck(1, "kefu4", "10.0.0.1", [] {}));
  throttle.accepted("kefu1", "10.0.0.2");
  EXPECT_EQ(throttle.refused("kefu1", "10.0.0.9"), 0s);
}

// Checks wait their turn per name and address: guesses from one address
// are taken one at a time, the name's owner elsewhere is checked at once,
// and their login there leaves the guesser's turns as they were.
TEST(LoginThrottle, ChecksOfANameWaitTheirTurnOnlyFromTheAddressItWasGuessedFrom) {
  hub::ManualClock clock(1000);
  LoginThrottle throttle(clock);
  for (int i = 0; i < 5; ++i) throttle.refused("kefu1", "10.0.0.1");
  std::vector<int> ran;
  EXPECT_TRUE(throttle.holdCheck(1, "kefu1", "10.0.0.1", [&] { ran.push_back(1); }));
  EXPECT_TRUE(throttle.holdCheck(2, "kefu1", "10.0.0.1", [&] { ran.push_back(2); }));
  EXPECT_FALSE(throttle.holdCheck(3, "kefu1", "10.0.0.2", [] {}));
  EXPECT_FALSE(throttle.holdCheck(3, "kefu2", "10.0.0.1", [] {}));
  // The name's refusals still hold refused answers from anywhere.
  EXPECT_EQ(throttle.refused("kefu1", "10.0.0.2"), 1s);
  throttle.accepted("kefu1", "10.0.0.2");
  EXPECT_EQ(throttle.refused("kefu1", "10.0.0.3"), 0s);
  EXPECT_TRUE(throttle.holdCheck(4, "kefu1", "10.0.0.1", [&] { ran.push_back(4); }));
  // After 1 s, then 2 s more, then 4 s more.
  const std::pair<int, std::vector<int>> turns[] = {{1, {1}}, {2, {1}}, {3, {1, 2}}, {6, {1, 2}}, {7, {1, 2, 4}}};
  int at = 0;
  for (const auto& [second, expected] : turns) {
    clock.advance(second - at);
    at = second;
    throttle.runDue();
    EXPECT_EQ(ran, expected) << second;
  }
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
  EXPECT_TRUE(throttle.holdCheck(1, "kefu1", "10.0.0.2", [] {}));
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
  EXPECT_TRUE(throttle.holdCheck(1, "kefu1", "10.0.0.2", [] {}));
}

}  // namespace
