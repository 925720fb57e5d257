#pragma once
// "批量打快递单": the form chosen once, then one print job for all orders
// (or their preview). Modal; keeps nothing after it closes.
#include <QDate>
#include <QDialog>
#include <QFont>
#include <vector>

#include "desk/waybills/waybill_batch.h"

class QComboBox;

namespace desk {

struct BatchWaybillInputs {
  std::vector<WaybillOrder> orders;  // printable, in list order
  SenderProfile sender;
  QDate today;
  QFont printFont;
};

class BatchWaybillWindow final : public QDialog {
  Q_OBJECT
 public:
  BatchWaybillWindow(BatchWaybillInputs inputs, PrintDialogs& dialogs, QWidget* parent = nullptr);

  // The chosen form's pages; closes once they went to the printer.
  void print();
  void preview();

 private:
  std::vector<FieldValues> pages() const;
  Courier courier() const;

  BatchWaybillInputs inputs_;
  PrintDialogs& dialogs_;
  QComboBox* courier_ = nullptr;
};

}  // namespace desk
