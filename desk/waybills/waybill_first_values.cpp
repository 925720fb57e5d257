#include "desk/waybills/waybill_first_values.h"

#include "desk/core/gbk.h"
#include "desk/core/utf8_text.h"
#include "desk/orderlist/order_amounts.h"
#include "desk/waybills/cod_amount.h"

namespace desk {

namespace {

QString firstValue(const FormField& field, const WaybillInputs& in) {
  const WaybillOrder& o = in.order;
  const SenderProfile& s = in.sender;
  switch (field.first) {
    case FirstValue::Preset: return utf8(field.preset);
    case FirstValue::SenderName: return s.name;
    case FirstValue::SenderCompany: return s.company;
    case FirstValue::SenderAddress: return s.address1;
    case FirstValue::SenderPhone: return s.phone1;
    case FirstValue::SenderMobile: return s.phone2;
    case FirstValue::SenderAreaCode: return s.quhao;
    case FirstValue::Consignee: return o.consignee;
    case FirstValue::MemberName: return o.memberName;
    case FirstValue::Address: return o.address;
    case FirstValue::Mobile: return o.mobile;
    case FirstValue::Telephone: return o.telephone;
    case FirstValue::Province: return o.province;
    case FirstValue::Postcode: return o.postcode;
    case FirstValue::DateText: return waybillDateText(in.today);
    case FirstValue::Year: return QString::number(in.today.year());
    case FirstValue::Month: return QString::number(in.today.month());
    case FirstValue::Day: return QString::number(in.today.day());
    case FirstValue::CodAmount: return codPrefillText(o);
    default: break;  // empty, or a numeral (numeralValues)
  }
  return {};
}

QString numeral(const CodDigits& d, FirstValue box) {
  switch (box) {
    case FirstValue::CodWan: return d.wan;
    case FirstValue::CodQian: return d.qian;
    case FirstValue::CodBai: return d.bai;
    case FirstValue::CodShi: return d.shi;
    case FirstValue::CodYuan: return d.yuan;
    case FirstValue::CodJiao: return d.jiao;
    default: return {};
  }
}

bool isNumeral(FirstValue source) {
  return source >= FirstValue::CodWan && source <= FirstValue::CodJiao;
}

}  // namespace

QString waybillDateText(const QDate& date) {
  return QString::asprintf("%d年%d月%d日", date.year(), date.month(), date.day());
}

QString codPrefillText(const WaybillOrder& order) {
  return isCashOnDelivery(order.paymentMethod) ? codAmountText(toGbk(order.total)) : QStringLiteral("0");
}

FieldValues numeralValues(const FormDesign& design, const QString& amount) {
  const CodDigits digits = codDigits(toGbk(amount));
  FieldValues values;
  for (const FormField& f : design.fields)
    if (isNumeral(f.first)) values.insert(utf8(f.name), numeral(digits, f.first));
  return values;
}

FieldValues firstFieldValues(const FormDesign& design, const WaybillInputs& inputs) {
  FieldValues values;
  QString amount;
  for (const FormField& f : design.fields) {
    const QString text = firstValue(f, inputs);
    if (f.first == FirstValue::CodAmount) amount = text;
    values.insert(utf8(f.name), text);
  }
  values.insert(numeralValues(design, amount));
  return values;
}

}  // namespace desk
