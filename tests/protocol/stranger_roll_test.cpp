// Whom the listener closes among connections that have not logged in: the
// caps and deadlines, and the shield of a stranger whose message the hub is
// still answering.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "protocol/stranger_roll.h"

using proto::detail::StrangerRoll;
using namespace std::chrono_literals;

namespace {

struct Step {
  enum Op { kAdmit, kShield, kSettle, kForget, kOldest, kDue, kNextDue } op;
  long long number = 0;  // admit, shield, settle, forget
  int at = 0;            // seconds: admit, settle, due; nextDue's answer
  std::vector<long long> gives = {};  // closed by admit; taken by oldest (none: {}) and due
  bool ok = true;        // shield, settle, forget; nextDue: some stranger is due at all
  const char* address = "a";
};

struct Case {
  const char* what;
  StrangerRoll::Limits limits;
  std::vector<Step> steps;
};

// Crowded: more than 1 unshielded of an address or 3 in all, 10 s; idle 100 s.
const StrangerRoll::Deadlines kDeadlines{10s, 100s, 1, 3};

void run(const Case& c) {
  StrangerRoll roll(c.limits);
  const auto t0 = StrangerRoll::Clock::time_point{} + 1h;
  const auto at = [&](int s) { return t0 + std::chrono::seconds(s); };
  for (std::size_t i = 0; i < c.steps.size(); ++i) {
    const Step& s = c.steps[i];
    SCOPED_TRACE(std::string(c.what) + ", step " + std::to_string(i));
    switch (s.op) {
      case Step::kAdmit:
        EXPECT_EQ(roll.admit(s.number, s.address, at(s.at)), s.gives);
        break;
      case Step::kShield:
        EXPECT_EQ(roll.shield(s.number), s.ok);
        break;
      case Step::kSettle:
        EXPECT_EQ(roll.settle(s.number, at(s.at)), s.ok);
        break;
      case Step::kForget:
        EXPECT_EQ(roll.forget(s.number), s.ok);
        break;
      case Step::kOldest: {
        const auto oldest = roll.takeOldest();
        EXPECT_EQ(oldest ? std::vector<long long>{*oldest} : std::vector<long long>{}, s.gives);
        break;
      }
      case Step::kDue:
        EXPECT_EQ(roll.takeDue(at(s.at), kDeadlines), s.gives);
        break;
      case Step::kNextDue: {
        const auto next = roll.nextDue(kDeadlines);
        EXPECT_EQ(next.has_value(), s.ok);
        if (next && s.ok) {
          EXPECT_EQ(*next - t0, std::chrono::seconds(s.at));
        }
        break;
      }
    }
  }
}

using S = Step;

}  // namespace

TEST(StrangerRoll, CapsMakeRoomOldestFirstPassingTheShieldedBy) {
  const Case cases[] = {
      {"the address's oldest makes room", {2, 100},
       {{S::kAdmit, 1}, {S::kAdmit, 2}, {S::kAdmit, 3, 0, {1}}, {S::kAdmit, 4, 0, {}, true, "b"},
        {S::kAdmit, 5, 0, {2}}}},
      {"the oldest of all makes room", {100, 3},
       {{S::kAdmit, 1}, {S::kAdmit, 2, 0, {}, true, "b"}, {S::kAdmit, 3}, {S::kAdmit, 4, 0, {1}, true, "c"}}},
      // The login being checked is the oldest: the next-oldest goes instead.
      {"a shielded stranger is not closed for its address's cap", {2, 100},
       {{S::kAdmit, 1}, {S::kShield, 1}, {S::kAdmit, 2}, {S::kAdmit, 3}, {S::kAdmit, 4, 0, {2}},
        {S::kAdmit, 5, 0, {3}}}},
      {"a shielded stranger is not closed for the cap in all", {100, 2},
       {{S::kAdmit, 1}, {S::kShield, 1}, {S::kAdmit, 2, 0, {}, true, "b"}, {S::kAdmit, 3, 0, {}, true, "c"},
        {S::kAdmit, 4, 0, {2}}, {S::kOldest, 0, 0, {3}}}},
      {"only shielded ones left: the newcomer is let in over the cap", {2, 100},
       {{S::kAdmit, 1}, {S::kAdmit, 2}, {S::kShield, 1}, {S::kShield, 2}, {S::kAdmit, 3}, {S::kAdmit, 4},
        {S::kAdmit, 5, 0, {3}}}},
      {"only shielded ones left: none to take for the connection limit", {100, 100},
       {{S::kAdmit, 1}, {S::kShield, 1}, {S::kOldest}, {S::kAdmit, 2}, {S::kOldest, 0, 0, {2}}}},
      // Settled at the back: 2 and 3 came after 1 but were in reach longer.
      {"settled, it is in reach again as the newest", {2, 100},
       {{S::kAdmit, 1}, {S::kAdmit, 2}, {S::kShield, 1}, {S::kAdmit, 3}, {S::kSettle, 1, 2},
        {S::kAdmit, 4, 3, {2, 3}}, {S::kAdmit, 5, 3, {1}}}},
      {"a second message keeps it shielded, a second settle does nothing", {1, 100},
       {{S::kAdmit, 1}, {S::kShield, 1}, {S::kShield, 1}, {S::kSettle, 1}, {S::kSettle, 1, 0, {}, false},
        {S::kAdmit, 2, 0, {1}}}},
      {"shielded again after settling", {1, 100},
       {{S::kAdmit, 1}, {S::kShield, 1}, {S::kSettle, 1}, {S::kShield, 1}, {S::kAdmit, 2}, {S::kAdmit, 3, 0, {2}}}},
      {"no stranger: logged in or never there", {1, 100},
       {{S::kAdmit, 1}, {S::kShield, 1}, {S::kForget, 1}, {S::kSettle, 1, 0, {}, false},
        {S::kShield, 1, 0, {}, false}, {S::kSettle, 9, 0, {}, false}, {S::kShield, 9, 0, {}, false},
        {S::kSettle, 2, 0, {}, false}, {S::kAdmit, 2}, {S::kSettle, 2, 0, {}, false}, {S::kAdmit, 3, 0, {2}}}},
  };
  for (const Case& c : cases) run(c);
}

TEST(StrangerRoll, TheCrowdedDeadlinePassesTheShieldedByTheIdleOneDoesNot) {
  const Case cases[] = {
      {"crowded: the oldest unshielded go at the login deadline", {100, 100},
       {{S::kAdmit, 1}, {S::kAdmit, 2, 3}, {S::kAdmit, 3, 5}, {S::kNextDue, 0, 10}, {S::kDue, 0, 9},
        {S::kDue, 0, 10, {1}}, {S::kNextDue, 0, 13}, {S::kDue, 0, 13, {2}}, {S::kNextDue, 0, 105}}},
      {"a shielded stranger waits out the crowd until the idle deadline", {100, 100},
       {{S::kAdmit, 1}, {S::kAdmit, 2}, {S::kAdmit, 3}, {S::kShield, 1}, {S::kDue, 0, 20, {2}},
        {S::kAdmit, 4, 30}, {S::kDue, 0, 99, {3}}, {S::kNextDue, 0, 100}, {S::kDue, 0, 100, {1}},
        {S::kNextDue, 0, 130}}},
      {"the shielded do not crowd the others", {100, 100},
       {{S::kAdmit, 1}, {S::kAdmit, 2}, {S::kShield, 1}, {S::kNextDue, 0, 100}, {S::kDue, 0, 50}}},
      {"the shielded do not count in all", {100, 100},
       {{S::kAdmit, 1}, {S::kAdmit, 2, 0, {}, true, "b"}, {S::kAdmit, 3, 0, {}, true, "c"},
        {S::kAdmit, 4, 0, {}, true, "d"}, {S::kShield, 4}, {S::kDue, 0, 50}, {S::kSettle, 4, 50},
        {S::kNextDue, 0, 10}, {S::kDue, 0, 50, {1}}}},
      // The agent who mistyped gets a whole deadline to type again.
      {"settled, its login deadline starts anew", {100, 100},
       {{S::kAdmit, 1}, {S::kAdmit, 2}, {S::kShield, 1}, {S::kSettle, 1, 15}, {S::kDue, 0, 20, {2}},
        {S::kAdmit, 3, 20}, {S::kNextDue, 0, 25}, {S::kDue, 0, 24}, {S::kDue, 0, 25, {1}}}},
      {"nothing due in an empty roll", {100, 100},
       {{S::kNextDue, 0, 0, {}, false}, {S::kAdmit, 1}, {S::kShield, 1}, {S::kForget, 1}, {S::kNextDue, 0, 0, {}, false}}},
  };
  for (const Case& c : cases) run(c);
}
