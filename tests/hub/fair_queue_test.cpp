// The read workers' queue: owners in turn, each owner's items in order.
#include "hub/core/fair_queue.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FairQueue, OwnersTakeTurnsEachInItsOwnOrder) {
  hub::FairQueue<int, std::string> q;
  for (const char* item : {"a1", "a2", "a3", "a4"}) q.push(1, item);
  q.push(2, "b1");
  q.push(3, "c1");
  q.push(3, "c2");
  EXPECT_EQ(q.waiting(1), 4u);
  std::string order;
  // An owner whose items ran out and come again joins at the end.
  for (int i = 0; i < 3; ++i) order += q.pop() + " ";
  q.push(2, "b2");
  while (!q.empty()) order += q.pop() + " ";
  EXPECT_EQ(order, "a1 b1 c1 a2 c2 b2 a3 a4 ");
  EXPECT_EQ(q.waiting(1), 0u);
}

TEST(FairQueue, TakenAlikeInTurnOrderTheRestKeepTheirs) {
  hub::FairQueue<int, std::string> q;
  for (const char* item : {"a1", "x-a2", "a3"}) q.push(1, item);
  for (const char* item : {"x-b1", "x-b2"}) q.push(2, item);
  q.push(3, "x-c1");
  const auto taken = q.takeIf([](const std::string& s) { return s[0] == 'x'; }, 3);
  EXPECT_EQ(taken, (std::vector<std::string>{"x-a2", "x-b1", "x-b2"}));
  std::string order;
  while (!q.empty()) order += q.pop() + " ";
  EXPECT_EQ(order, "a1 x-c1 a3 ");
}

}  // namespace
