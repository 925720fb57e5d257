#pragma once
// "电子面单": numbers fetched for the orders with a progress bar and
// "取消", one print job, each order shipped, a result per order; "重打"
// and "取消面单" for a waybill of the list. A shell over
// ElectronicWaybillJob.
#include <QDialog>
#include <memory>

#include "desk/orders/electronic_waybill_job.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace desk {

class MessageBoxes;

struct ElectronicWaybillParts {
  OrderStore& store;
  HubChannel& channel;
  LabelProvider& provider;
  PrintDialogs& dialogs;
  MessageBoxes& boxes;
  QStringList couriers;  // the courier list, for the choice
};

class ElectronicWaybillWindow final : public QDialog {
  Q_OBJECT
 public:
  ElectronicWaybillWindow(ElectronicWaybillParts parts, std::vector<OrderKey> keys, LabelJobSetup setup,
                          QWidget* parent = nullptr);

  // "取号": the numbers of every order of the list (the choice of courier
  // and paper as they stand).
  void fetch();
  void cancelFetch();
  // "打印并发货".
  void printAndShip();
  // "重打" and "取消面单" for the selected row's waybill.
  void reprintSelected();
  void cancelSelected();

  ElectronicWaybillJob* job() const { return job_.get(); }

 signals:
  void numbersDone();

 private:
  void showResults();
  LabelJobSetup currentSetup() const;
  int selectedRow() const;

  ElectronicWaybillParts parts_;
  std::vector<OrderKey> keys_;
  LabelJobSetup setup_;
  std::unique_ptr<ElectronicWaybillJob> job_;
  QComboBox* courier_ = nullptr;
  QComboBox* paper_ = nullptr;
  QProgressBar* bar_ = nullptr;
  QLabel* summary_ = nullptr;
  QTreeWidget* results_ = nullptr;
  QPushButton* fetch_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* print_ = nullptr;
  QPushButton* reprint_ = nullptr;
  QPushButton* void_ = nullptr;
};

}  // namespace desk
