#include "desk/waybills/waybill_form_design.h"

namespace desk {

namespace {

using enum FieldGroup;
using enum FirstValue;

// 汇通快运. The signature is the sender's name as just read.
constexpr FormField kHtFields[] = {
    {"编辑框_寄姓名", "寄件人", Sender, SenderName},
    {"编辑框_寄单位", "单位名称", Sender, SenderCompany},
    {"编辑框_寄地址", "寄件地址", Sender, SenderAddress},
    {"编辑框_寄电话", "联系电话", Sender, SenderPhone},
    {"编辑框_寄手机", "联系手机", Sender, SenderMobile},
    {"编辑框_收姓名", "收件人", Recipient, Consignee},
    {"编辑框_收省", "目的地", Recipient, Province},
    {"编辑框_收单位", "单位名称", Recipient, MemberName},
    {"编辑框_收地址", "收件地址", Recipient, Address},
    {"编辑框_收电话", "联系电话", Recipient, Telephone},
    {"编辑框_收手机", "联系手机", Recipient, Mobile},
    {"编辑框_签名", "寄件人签名", Extra, SenderName},
    {"编辑框_年", "年", Extra, Year, {}, true},
    {"编辑框_月", "月", Extra, Month, {}, true},
    {"编辑框_日", "日", Extra, Day, {}, true},
};

// 联昊通, with the cash-on-delivery amount and its numerals.
constexpr FormField kLhtFields[] = {
    {"编辑框_日期", "日期", Sender, DateText},
    {"编辑框_寄单位", "单位名称", Sender, SenderCompany},
    {"编辑框_寄地址", "寄件地址", Sender, SenderAddress},
    {"编辑框_寄电话", "联系电话", Sender, SenderPhone},
    {"编辑框_寄手机", "联系手机", Sender, SenderMobile},
    {"编辑框_寄姓名", "寄件人", Sender, SenderName},
    {"编辑框_收单位", "单位名称", Recipient, MemberName},
    {"编辑框_收地址", "收件地址", Recipient, Address},
    {"编辑框_收电话", "联系电话", Recipient, Telephone},
    {"编辑框_收手机", "联系手机", Recipient, Mobile},
    {"编辑框_收姓名", "收件人", Recipient, Consignee},
    {"编辑框_小写", "小写￥", Extra, CodAmount},
    {"编辑框_万", "万", Extra, CodWan, {}, true},
    {"编辑框_千", "千", Extra, CodQian, {}, true},
    {"编辑框_百", "百", Extra, CodBai, {}, true},
    {"编辑框_拾", "拾", Extra, CodShi, {}, true},
    {"编辑框_元", "元", Extra, CodYuan, {}, true},
    {"编辑框_角", "角", Extra, CodJiao, {}, true},
};

// EMS.
constexpr FormField kEmsFields[] = {
    {"编辑框_寄姓名", "寄件人", Sender, SenderName},
    {"编辑框_寄电话", "联系电话", Sender, SenderPhone},
    {"编辑框_寄单位", "单位名称", Sender, SenderCompany},
    {"编辑框_寄地址", "寄件地址", Sender, SenderAddress},
    {"编辑框_收姓名", "收件人", Recipient, Consignee},
    // Labelled "联系电话" and filled from the telephone, not the mobile.
    {"编辑框_收手机", "联系电话", Recipient, Telephone},
    {"编辑框_收单位", "单位名称", Recipient, MemberName},
    {"编辑框_收地址", "收件地址", Recipient, Address},
    {"编辑框_签名", "寄件人签名", Extra, SenderName},
    {"编辑框_日期", "寄件日期", Extra, DateText},
};

// 顺丰. The sender presets are the design's; opening overwrites all of them
// from the sender profile except the signature.
constexpr FormField kSfFields[] = {
    {"编辑框_寄公司", "寄件公司", Sender, SenderCompany, "本店"},
    {"编辑框_联络人", "联络人", Sender, SenderName, "客服部"},
    {"编辑框_寄地址", "地址", Sender, SenderAddress, "请在 config.ini 中填写寄件地址"},
    {"编辑框_寄区号", "区号", Sender, SenderAreaCode, "020"},
    {"编辑框_寄手机", "联系手机", Sender, SenderMobile, "13800000000"},
    {"编辑框_收公司", "收件公司", Recipient, MemberName},
    {"编辑框_收姓名", "联络人", Recipient, Consignee},
    {"编辑框_收地址", "地址", Recipient, Address},
    // The postcode goes into the area-code box.
    {"编辑框_收区号", "区号", Recipient, Postcode},
    {"编辑框_收手机", "联系手机", Recipient, Mobile},
    {"编辑框_签名", "寄件人签名", Extra, Preset, "客服部"},
    {"编辑框_年", "年", Extra, Year, {}, true},
    {"编辑框_月", "月", Extra, Month, {}, true},
    {"编辑框_日", "日", Extra, Day, {}, true},
};

constexpr FormDesign kDesigns[] = {
    {Courier::Ht, "汇通快运单打印", 700, 292, "签名和日期", false, kHtFields},
    {Courier::Lht, "联昊通快递单打印", 575, 338, "代收货款", false, kLhtFields},
    {Courier::Ems, "EMS快递单打印", 701, 224, "签名和日期", false, kEmsFields},
    // Closes after "打印", cancelled or not.
    {Courier::Sf, "顺丰快递打印", 700, 268, "签名和日期", true, kSfFields},
};

constexpr bool designsInCourierOrder() {
  for (int i = 0; i < 4; ++i)
    if (static_cast<int>(kDesigns[i].courier) != i) return false;
  return true;
}
static_assert(designsInCourierOrder());

}  // namespace

const FormDesign& formDesign(Courier courier) { return kDesigns[static_cast<int>(courier)]; }

}  // namespace desk
