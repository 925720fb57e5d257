#pragma once
// What a waybill form holds when it opens, without the form: the single
// form shows these values and a batch prints them, so a batch page is the
// page the form would print unchanged.
#include <QDate>
#include <QString>

#include "desk/orderlist/printed_marks.h"
#include "desk/waybills/sender_profile.h"
#include "desk/waybills/waybill_form_design.h"
#include "desk/waybills/waybill_order.h"
#include "desk/waybills/waybill_printing.h"

namespace desk {

// Everything a form is filled from when it opens.
struct WaybillInputs {
  WaybillOrder order;
  SenderProfile sender;
  QDate today;
  QString printFont;  // PRINTFONT; empty: the default (waybillFont)
  PrintedMarks* marks = nullptr;  // marked once printed; nullptr: not kept
};

// "%d年%d月%d日", no leading zeros.
QString waybillDateText(const QDate& date);

// The cash-on-delivery amount a form opens with: the total rounded to whole
// yuan for an order paid cash on delivery, else "0" (the shop has the money
// already; the courier must not collect it again).
QString codPrefillText(const WaybillOrder& order);

// Every field of `design` as the form opens: presets, the order's and the
// sender's values, the date, the amount and its numerals.
FieldValues firstFieldValues(const FormDesign& design, const WaybillInputs& inputs);

// The numeral boxes of `design` for an amount text.
FieldValues numeralValues(const FormDesign& design, const QString& amount);

}  // namespace desk
