#include "desk/waybills/waybill_windows.h"

namespace desk {

namespace {

using enum FieldGroup;
using enum FirstValue;

// The sender presets are the design's; opening overwrites all of them from
// the sender profile except the signature.
constexpr FormField kFields[] = {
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

constexpr FormDesign kDesign{Courier::Sf, "顺丰快递打印", 700, 268, "签名和日期", true, kFields};

}  // namespace

WaybillSfWindow::WaybillSfWindow(const WaybillInputs& inputs, PrintDialogs& dialogs,
                                 QWidget* parent)
    : WaybillForm(kDesign, dialogs, parent) {
  fill(inputs);
}

}  // namespace desk
