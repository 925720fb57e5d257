#include "hub/core/hub_texts.h"

#include <mutex>

#include "platform/gbk.h"

namespace hub::text {
namespace {

// Filled while the constants are made (before main), never emptied: a
// deque keeps every text where it was put.
std::deque<Converted>& table() {
  static std::deque<Converted> texts;
  return texts;
}
std::mutex tableMutex;

}  // namespace

const std::string& gbk(std::string_view utf8) {
  std::lock_guard lock(tableMutex);
  for (const Converted& c : table())
    if (c.utf8 == utf8) return c.gbk;
  bool exact = false;
  std::string bytes = platform::utf8ToGbk(utf8, &exact);
  table().push_back({utf8, std::move(bytes), exact});
  return table().back().gbk;
}

const std::deque<Converted>& converted() { return table(); }

}  // namespace hub::text
