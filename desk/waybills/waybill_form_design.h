#pragma once
// How each courier's form is made: its caption and size, and its edit boxes
// (name, label, group, where the first value comes from). The designs are
// data (waybill_form_design.cpp); WaybillForm builds any of them.
#include <span>
#include <string_view>

#include "desk/waybills/waybill_layout.h"

namespace desk {

enum class FirstValue {
  None,    // left empty
  Preset,  // keeps its design value
  SenderName, SenderCompany, SenderAddress, SenderPhone, SenderMobile, SenderAreaCode,
  Consignee, MemberName, Address, Mobile, Telephone, Province, Postcode,
  DateText, Year, Month, Day,
  CodAmount,  // cash on delivery: the total rounded to whole yuan; else 0
  // The numerals of the CodAmount field, kept in step with it.
  CodWan, CodQian, CodBai, CodShi, CodYuan, CodJiao,
};

enum class FieldGroup { Sender, Recipient, Extra };

struct FormField {
  std::string_view name;   // control name, UTF-8
  std::string_view label;  // shown beside it
  FieldGroup group;
  FirstValue first;
  std::string_view preset = {};  // design value
  bool compact = false;          // a short box followed by its label ("年", "万")
};

struct FormDesign {
  Courier courier;
  std::string_view caption;
  int width;
  int height;
  std::string_view extraTitle;  // caption of the third group
  bool closesAfterPrint;
  std::span<const FormField> fields;
};

const FormDesign& formDesign(Courier courier);

}  // namespace desk
