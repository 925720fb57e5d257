#pragma once
// The order list as the agent sees it: the loaded orders filtered by the
// text of the filter box and sorted by a column (newest first by default).
// A proxy over the list model's store that keeps every row in the order
// shown and, of those, the rows the filter lets through: a keystroke
// searches each row's folded texts (FilterTexts) on every core, keeping
// that order, so nothing is sorted again; a sort orders every row once. A
// filter or a sort is a layout change (the selection follows its rows); an
// order that arrives or changes is placed, moved or dropped on its own.
#include <QAbstractProxyModel>
#include <QString>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "desk/orderlist/desk_order.h"
#include "desk/orderlist/filter_texts.h"

namespace desk {

class OrderStore;

// The role a list model answers with a column's value for sorting (a
// number for dates and amounts); display text where it gives none.
inline constexpr int kOrderSortRole = Qt::UserRole + 1;
// That value of an order: add_time for the date, the amount for amounts and
// the id as numbers; nothing (sort by the text shown) for the others.
QVariant orderSortValue(const DeskOrder& order, int column);

class OrderFilterModel : public QAbstractProxyModel {
  Q_OBJECT
 public:
  // The columns the filter looks in; the phone columns ignore spaces and "-".
  static constexpr std::array<int, 6> kTextColumns = {1, 2, 3, 14, 18, 19};
  static constexpr std::array<int, 2> kPhoneColumns = {4, 5};
  static constexpr int kDateColumn = 0;

  explicit OrderFilterModel(QObject* parent = nullptr);
  // An OrderListModel: the rows are read from its store.
  void setSourceModel(QAbstractItemModel* source) override;

  void setFilterText(const QString& text);
  // Rows for which `marked(sourceRow)` holds are shown bold on a colour band.
  void setMarked(std::function<bool(int sourceRow)> marked) { marked_ = std::move(marked); }

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  bool hasChildren(const QModelIndex& parent = {}) const override;
  QModelIndex mapToSource(const QModelIndex& proxy) const override;
  QModelIndex mapFromSource(const QModelIndex& source) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  // column -1: the order of arrival.
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
  int sortColumn() const { return sortColumn_; }
  Qt::SortOrder sortOrder() const { return sortOrder_; }

 signals:
  // The rows shown or the rows loaded changed in number.
  void countsChanged();

 private:
  int storeSize() const;
  // Source row a is shown before b.
  bool before(int a, int b) const;
  void computeSortKeys();
  // Sorted by a column the list model adds after the order's own.
  bool sortsModelColumn() const;
  // The sort column or a searched column lies in [first, last].
  bool keysIn(int firstColumn, int lastColumn) const;
  void onSourceChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);
  void sortKey(int row);
  void orderAll();
  // `rows` (in the order shown) filtered into shown_ and viewRow_.
  void filterFrom(const std::vector<int>& rows);
  bool accepts(int row) const;
  // A layout change around `change` that keeps the persistent indexes on
  // their rows (or drops those whose row is no longer shown).
  template <class Change>
  void relayout(Change change);
  void renumberFrom(std::size_t at);
  void onReset();
  // onReset, then the end of the reset, said.
  void finishReset();
  void onInserted(int first, int last);
  void onChanged(int row);
  void placeNew(int row);
  // Shows `row`, which the filter now lets through, in its place.
  void show(int row);

  const OrderStore* store_ = nullptr;
  std::function<bool(int)> marked_;
  std::string textNeedle_, phoneNeedle_;  // folded UTF-8; empty: every row
  FilterTexts texts_;
  int sortColumn_ = -1;
  Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
  // The sort column's values, numbers or (for a column sorted by its text)
  // texts, by source row.
  bool sortsNumbers_ = true;
  std::vector<double> sortNumbers_;
  std::vector<QString> sortTexts_;
  std::vector<int> ordered_;  // every source row, in the order shown
  std::vector<int> shown_;    // those the filter lets through
  std::vector<int> viewRow_;  // by source row: its row in shown_, -1 if none
};

}  // namespace desk
