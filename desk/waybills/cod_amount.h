#pragma once
// The cash-on-delivery amount of the 联昊通 waybill: the order total rounded
// to whole yuan, and the six boxes of Chinese financial numerals.
#include <QString>
#include <string_view>

namespace desk {

// Halves away from zero; 1e-12 is added to the magnitude first so that a
// total such as 0.49999999999999994 shown as "0.5" still rounds up.
// Not-a-number and infinities count as 0.
double roundToWholeYuan(double total);

// The text put into 编辑框_小写 for the caption of 标签_总金额 (GBK bytes):
// its leading number rounded, written without a fractional part.
QString codAmountText(std::string_view gbkTotal);

struct CodDigits {
  QString wan, qian, bai, shi, yuan, jiao;  // 万 千 百 拾 元 角
};

// The numerals for the amount text (GBK bytes), byte by byte: left-padded
// with "0" to five bytes (never shortened); 万..拾 from bytes 1-4, 元 from
// the last byte, 角 always 零. A byte that is not a decimal digit reads as 0,
// so "123456" shows no fifth digit and "12.5" shows 零 for the point.
CodDigits codDigits(std::string_view gbkAmount);

}  // namespace desk
