#pragma once
// "拣货单": the goods of the selected orders summed by goods number and
// name (the hub's goods lines carry no attributes apart: a shop that sells
// variants names them in the goods name), and the orders with their numbers
// as Code 128 barcodes for "扫描发货". Printed or saved as PDF.
#include <QDateTime>
#include <QFont>
#include <QObject>
#include <QString>
#include <vector>

#include "desk/orderlist/goods_list_rows.h"
#include "desk/orders/goods_source.h"

class QPainter;
class QPrinter;
class QWidget;

namespace desk {

class PrintDialogs;

struct PickOrder {
  QString orderId;      // for the goods request
  QString orderNumber;  // order_sn
  QString consignee;
  std::vector<GoodsListRow> goods;  // filled by PickListBatch
};

struct PickLine {
  QString goodsNumber;
  QString goodsName;
  double quantity = 0;
  int orders = 0;  // how many orders want it
};

// Summed in the order the goods first appear.
std::vector<PickLine> pickLines(const std::vector<PickOrder>& orders);

// The pages on `printer` (A4 portrait).
void paintPickList(QPrinter& printer, const std::vector<PickOrder>& orders, const QFont& font,
                   const QDateTime& made);
// Through the print dialog; false when cancelled.
bool printPickList(const std::vector<PickOrder>& orders, const QFont& font, PrintDialogs& dialogs, QWidget* parent);

// Fetches each order's goods in turn, then `done` (with `complete` false
// when the link refused or was lost: the list would be short).
class PickListBatch final : public QObject {
  Q_OBJECT
 public:
  PickListBatch(std::vector<PickOrder> orders, GoodsSource& goods, QObject* parent = nullptr);
  void start();
  const std::vector<PickOrder>& orders() const { return orders_; }
  bool complete() const { return complete_; }

 signals:
  void progressed(int done, int total);
  void finished();

 private:
  void next();
  std::vector<PickOrder> orders_;
  GoodsSource& goods_;
  std::size_t current_ = 0;
  bool complete_ = true;
};

}  // namespace desk
