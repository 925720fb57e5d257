#pragma once
// Where a batch gets each order's goods lines: the desk's goods request,
// its reply fetched and deleted on the download path, the lines handed back
// on the GUI thread.
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "desk/orderlist/goods_list_rows.h"

namespace desk {

class GoodsSource {
 public:
  virtual ~GoodsSource() = default;
  using Arrived = std::function<void(std::optional<std::vector<GoodsListRow>>)>;
  // Asks for the goods of the order `orderId` (order_id). `arrived` runs
  // once on the GUI thread: with the lines, or none when no reply can come
  // any more (the connection was lost). False when the link refused the
  // request; `arrived` never runs then.
  virtual bool requestGoods(const QString& orderId, Arrived arrived) = 0;
};

}  // namespace desk
