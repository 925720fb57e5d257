#include "desk/waybills/waybill_windows.h"

#include <QLineEdit>

#include "desk/core/gbk.h"
#include "desk/waybills/cod_amount.h"

namespace desk {

namespace {

using enum FieldGroup;
using enum FirstValue;

constexpr FormField kFields[] = {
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
    {"编辑框_万", "万", Extra, None, {}, true},
    {"编辑框_千", "千", Extra, None, {}, true},
    {"编辑框_百", "百", Extra, None, {}, true},
    {"编辑框_拾", "拾", Extra, None, {}, true},
    {"编辑框_元", "元", Extra, None, {}, true},
    {"编辑框_角", "角", Extra, None, {}, true},
};

constexpr FormDesign kDesign{Courier::Lht, "联昊通快递单打印", 575, 338, "代收货款", false, kFields};

}  // namespace

WaybillLhtWindow::WaybillLhtWindow(const WaybillInputs& inputs, PrintDialogs& dialogs,
                                   QWidget* parent)
    : WaybillForm(kDesign, dialogs, parent) {
  connect(field(u"编辑框_小写"), &QLineEdit::textChanged, this, &WaybillLhtWindow::refillDigits);
  refillDigits();
  fill(inputs);
}

void WaybillLhtWindow::refillDigits() {
  const CodDigits d = codDigits(toGbk(fieldText(u"编辑框_小写")));
  field(u"编辑框_元")->setText(d.yuan);
  field(u"编辑框_拾")->setText(d.shi);
  field(u"编辑框_百")->setText(d.bai);
  field(u"编辑框_千")->setText(d.qian);
  field(u"编辑框_万")->setText(d.wan);
  field(u"编辑框_角")->setText(d.jiao);
}

}  // namespace desk
