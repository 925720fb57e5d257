#pragma once
// Columns of the main order list that the detail window reads and writes,
// by index (the list's column order is fixed).
namespace desk {

enum OrderRowColumn : int {
  kRowOrderDate = 0,        // 订单日期
  kRowOrderNumber = 1,      // 订单编号
  kRowMemberName = 2,       // 用户名
  kRowConsignee = 3,        // 收货人
  kRowTelephone = 4,        // 电话号码
  kRowMobile = 5,           // 手机号码
  kRowGoodsAmount = 6,      // 总金额 (the goods amount)
  kRowPaymentMethod = 9,    // 支付方式
  kRowPayStatus = 10,       // 付款状态
  kRowOrderStatus = 11,     // 订单状态
  kRowShippingStatus = 12,  // 发货状态
  kRowProvince = 13,        // 省份
  kRowAddress = 14,         // 地址
  kRowShippingFee = 15,     // 快递费
  kRowPaymentFee = 16,      // 支付费
  kRowOrderId = 17,         // id
  kRowCourier = 18,         // 快递公司
  kRowTrackingNumber = 19,  // 快递单号
  kRowPostcode = 20,        // 邮编
  kRowBonus = 21,           // 红包
  kRowPointsAmount = 22,    // 积分
};

}  // namespace desk
