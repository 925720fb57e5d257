#include "desk/waybills/waybill_windows.h"

namespace desk {

namespace {

using enum FieldGroup;
using enum FirstValue;

constexpr FormField kFields[] = {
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

constexpr FormDesign kDesign{Courier::Ems, "EMS快递单打印", 701, 224, "签名和日期", false, kFields};

}  // namespace

WaybillEmsWindow::WaybillEmsWindow(const WaybillInputs& inputs, PrintDialogs& dialogs,
                                   QWidget* parent)
    : WaybillForm(kDesign, dialogs, parent) {
  fill(inputs);
}

}  // namespace desk
