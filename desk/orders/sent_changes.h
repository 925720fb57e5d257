#pragma once
// The order changes this desk sent that the hub has not answered yet, each
// with the order as it was before, so that a change the hub could not write
// puts the order back. The hub writes one desk's changes in the order they
// came and answers each with "orderchanged|" (written), "msg|" 修改已记下
// (kept, written later) or "msg|" 未能写入 (lost); so the oldest one waiting
// is the one a "msg|" is about. A change the hub finds already made sends
// nothing: the desk does not wait for one it expects to change nothing.
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "desk/orderlist/desk_order.h"

namespace desk {

class SentChanges {
 public:
  // A change of an order from `before` to `after` went out.
  void sent(const DeskOrder& before, const DeskOrder& after);
  // "orderchanged|" for this order: its oldest change is written.
  void written(std::string_view gbkOrderId);
  // "msg|" 修改已记下: the oldest change will be written later.
  void kept();
  struct Change {
    DeskOrder before, after;
  };
  // "msg|" 未能写入: the oldest change is lost; gives it.
  std::optional<Change> lost();
  // A lost connection answers none of them.
  void clear() { waiting_.clear(); }
  std::size_t size() const { return waiting_.size(); }

 private:
  std::deque<Change> waiting_;
};

// What `change` changed (codes, courier and number) given back to `held`;
// what it left alone stays, so a later change is not undone with it.
void undoChange(const SentChanges::Change& change, DeskOrder& held);

}  // namespace desk
