#pragma once
// "导入发货": the sheet chosen, its rows previewed with what each will do,
// then "发货" ships them with a result per row. A shell over
// shipping_sheet.
#include <QDialog>

#include "desk/orders/shipping_sheet.h"

class QLabel;
class QPushButton;
class QTreeWidget;

namespace desk {

class MessageBoxes;

class ShippingSheetWindow final : public QDialog {
  Q_OBJECT
 public:
  ShippingSheetWindow(OrderStore& store, HubChannel& channel, QWidget* parent = nullptr);

  // The sheet's rows, previewed; false (and `error` set) when the file
  // cannot be read.
  bool load(const QString& path, QString* error = nullptr);
  // "发货".
  void ship();
  const std::vector<SheetPlan>& plans() const { return plans_; }

 private:
  void show(bool shipped);

  OrderStore& store_;
  HubChannel& channel_;
  std::vector<SheetPlan> plans_;
  QTreeWidget* rows_ = nullptr;
  QLabel* summary_ = nullptr;
  QPushButton* ship_ = nullptr;
};

// The file dialog, then the window; returns when it closed.
void importShipments(OrderStore& store, HubChannel& channel, MessageBoxes& boxes, QWidget* parent);

}  // namespace desk
