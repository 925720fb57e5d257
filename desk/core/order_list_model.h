#pragma once
// The main order list (超级列表框1) as a table model: the one store of order
// data on the desk. Hidden columns (width 0) hold text like the others.
// Each row keeps its 23 texts in one string with offsets, so 100,000 rows
// fit in a few tens of megabytes and a refill is one model reset.
#include <QAbstractTableModel>
#include <QPersistentModelIndex>
#include <QString>
#include <array>
#include <string_view>
#include <vector>

#include "desk/core/desk_services.h"
#include "desk/core/order_row_builder.h"

namespace desk {

struct OrderListColumn {
  const char16_t* title;
  int width;  // 0: hidden, still holding text
};
extern const std::array<OrderListColumn, kOrderListColumns> kOrderListColumnTable;

// The 23 texts of one row.
class OrderListRow {
 public:
  OrderListRow() = default;
  static OrderListRow fromGbk(const OrderColumns& columns);
  static OrderListRow fromTexts(const std::array<QString, kOrderListColumns>& texts);

  QString text(int column) const;
  void setText(int column, const QString& text);

 private:
  QString joined_;
  std::array<quint32, kOrderListColumns + 1> starts_{};
};

// The rows of an order-list exchange file's text: every line of exactly 25
// fields, in file order; other lines are skipped. Takes the text to free
// it early.
std::vector<OrderListRow> orderListRows(std::string fileText);

class OrderListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit OrderListModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  void replaceRows(std::vector<OrderListRow> rows);
  void appendRow(OrderListRow row);
  QString text(int row, int column) const;
  void setText(int row, int column, const QString& text);

 private:
  std::vector<OrderListRow> rows_;
};

// One row of the list as the detail window sees it. Follows the row while
// rows are appended; after a refill it reads empty and ignores writes.
class ModelRowRef final : public OrderRowRef {
 public:
  ModelRowRef(OrderListModel& model, int row);
  QString text(int column) const override;
  void setText(int column, const QString& text) override;

 private:
  OrderListModel& model_;
  QPersistentModelIndex index_;
};

}  // namespace desk
