#pragma once
// What the four waybill forms share: edit boxes built from a design table
// (name, label, group, where the first value comes from), filled once at
// opening, and the "打印" / "预览" / "退出" buttons. The courier windows
// add only their design and their own rules.
#include <QDate>
#include <QFont>
#include <QDialog>
#include <span>
#include <string_view>

#include "desk/waybills/sender_profile.h"
#include "desk/waybills/waybill_launcher.h"
#include "desk/waybills/waybill_layout.h"
#include "desk/waybills/waybill_printing.h"

class QLineEdit;

namespace desk {

enum class FirstValue {
  None,    // left empty (or to its preset, or derived by the form)
  Preset,  // keeps its design value
  SenderName, SenderCompany, SenderAddress, SenderPhone, SenderMobile, SenderAreaCode,
  Consignee, MemberName, Address, Mobile, Telephone, Province, Postcode,
  DateText, Year, Month, Day,
  CodAmount,  // the order total rounded to whole yuan; filled last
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

// Everything a form is filled from when it opens.
struct WaybillInputs {
  WaybillOrder order;
  SenderProfile sender;
  QDate today;
  QString printFont;  // PRINTFONT; empty: the default (waybillFont)
};

// "%d年%d月%d日", no leading zeros.
QString waybillDateText(const QDate& date);

class WaybillForm : public QDialog {
  Q_OBJECT
 public:
  QLineEdit* field(QStringView name) const;
  QString fieldText(QStringView name) const;
  FieldValues fieldValues() const;

  void print();
  void preview();

 protected:
  WaybillForm(const FormDesign& design, PrintDialogs& dialogs, QWidget* parent);
  // Sets the first values; called by the window once its own signals are
  // connected, so derived fields follow.
  void fill(const WaybillInputs& inputs);

 private:
  void build();

  const FormDesign& design_;
  PrintDialogs& dialogs_;
  QFont printFont_;
};

}  // namespace desk
