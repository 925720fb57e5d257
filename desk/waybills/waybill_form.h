#pragma once
// A courier's waybill form: edit boxes built from the courier's design,
// filled once at opening, and the "打印" / "预览" / "退出" buttons. Modal;
// keeps nothing after it closes.
#include <QDialog>
#include <QFont>

#include "desk/waybills/waybill_first_values.h"

class QLineEdit;

namespace desk {

class WaybillForm final : public QDialog {
  Q_OBJECT
 public:
  WaybillForm(Courier courier, const WaybillInputs& inputs, PrintDialogs& dialogs,
              QWidget* parent = nullptr);

  QLineEdit* field(QStringView name) const;
  QString fieldText(QStringView name) const;
  FieldValues fieldValues() const;

  void print();
  void preview();

 private:
  void build();
  void fill(const WaybillInputs& inputs);
  // The numeral boxes follow the amount's text, typed or filled.
  void refillNumerals();

  const FormDesign& design_;
  PrintDialogs& dialogs_;
  QFont printFont_;
  PrintedMarks* marks_ = nullptr;
  QString orderNumber_;
};

}  // namespace desk
