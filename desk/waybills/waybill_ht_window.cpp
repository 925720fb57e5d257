#include "desk/waybills/waybill_windows.h"

namespace desk {

namespace {

using enum FieldGroup;
using enum FirstValue;

constexpr FormField kFields[] = {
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
    // The signature is the sender's name as just read.
    {"编辑框_签名", "寄件人签名", Extra, SenderName},
    {"编辑框_年", "年", Extra, Year, {}, true},
    {"编辑框_月", "月", Extra, Month, {}, true},
    {"编辑框_日", "日", Extra, Day, {}, true},
};

constexpr FormDesign kDesign{Courier::Ht, "汇通快运单打印", 700, 292, "签名和日期", false, kFields};

}  // namespace

WaybillHtWindow::WaybillHtWindow(const WaybillInputs& inputs, PrintDialogs& dialogs,
                                 QWidget* parent)
    : WaybillForm(kDesign, dialogs, parent) {
  fill(inputs);
}

}  // namespace desk
