#pragma once
// "批量打快递单": the form chosen once, then one print job for all orders
// (or their preview). Modal; keeps nothing after it closes.
#include <QDate>
#include <QDialog>
#include <QFont>
#include <vector>

#include "desk/waybills/waybill_batch.h"

class QComboBox;
class QLabel;

namespace desk {

struct BatchWaybillInputs {
  std::vector<BatchWaybillOrder> orders;  // printable, in list order
  SenderProfile sender;
  QDate today;
  QFont printFont;
  PrintedMarks* marks = nullptr;  // the printed orders marked; nullptr: not kept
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
  // The count of the chosen form's orders and the list of the others.
  void showChoice();

  BatchWaybillInputs inputs_;
  PrintDialogs& dialogs_;
  QComboBox* courier_ = nullptr;
  QLabel* count_ = nullptr;
  QLabel* others_ = nullptr;
};

}  // namespace desk
