#pragma once
// Which order actions the detail window offers at opening, from the order's
// order_status and shipping_status codes.
#include <QString>

namespace desk {

struct DetailButtonStates {
  bool confirmShown;  // 按钮_确认订单
  bool receiptShown;  // 按钮_确认收货
  bool shipEnabled;   // 按钮_发货
  bool shipModifies;  // caption "修改" instead of "发货"
  bool operator==(const DetailButtonStates&) const = default;
};

inline const QString kShipCaption = QStringLiteral("发货");
inline const QString kModifyCaption = QStringLiteral("修改");

DetailButtonStates detailButtonStates(int orderStatus, int shippingStatus);

}  // namespace desk
