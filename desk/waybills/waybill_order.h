#pragma once
// What a waybill form takes from the order detail window.
#include <QString>

namespace desk {

// The order detail window's label captions a waybill form is filled from,
// taken as they are displayed.
struct WaybillOrder {
  QString consignee;      // 标签_收件人
  QString memberName;     // 标签_会员名
  QString address;        // 标签_收货地址
  QString mobile;         // 标签_手机号码
  QString telephone;      // 标签_电话号码
  QString province;       // 标签_省份
  QString postcode;       // 标签_邮编
  QString total;          // 标签_总金额
  QString paymentMethod;  // 标签_支付方式
  QString orderNumber;    // 标签_订单编号: marks the order once its waybill printed
};

}  // namespace desk
