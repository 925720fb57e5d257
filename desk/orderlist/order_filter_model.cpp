#include "desk/orderlist/order_filter_model.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <algorithm>
#include <numeric>

#include "desk/core/desk_font.h"
#include "desk/orderlist/every_core.h"
#include "desk/orderlist/order_amounts.h"
#include "desk/orderlist/order_list_columns.h"
#include "desk/orderlist/order_list_model.h"
#include "desk/orderlist/order_store.h"

namespace desk {

QVariant orderSortValue(const DeskOrder& order, int column) {
  using F = proto::OrderField;
  if (column < 0 || column >= static_cast<int>(kOrderListColumns)) return {};
  const OrderListColumn& c = kOrderListColumnTable[static_cast<std::size_t>(column)];
  switch (c.shows) {
    case ColumnShows::OrderTime: return order.text(F::AddTime).toLongLong();
    case ColumnShows::AmountDue: return amountOf(order.text(F::GoodsAmount)) - amountOf(order.text(F::MoneyPaid));
    case ColumnShows::Amount: return amountOf(order.text(c.field));
    case ColumnShows::Field: return c.field == F::OrderId ? QVariant(order.text(c.field).toLongLong()) : QVariant();
    default: return {};
  }
}

namespace {

// Fewer rows than this a run are not worth a thread.
constexpr std::size_t kLeastRowsPerRun = 16384;
// Rows in a piece of work, which the threads take one after another.
constexpr std::size_t kRowsPerPiece = 8192;

// The pieces of `count` items: [first(p), first(p + 1)).
struct Pieces {
  std::size_t count, pieces;
  std::size_t first(std::size_t p) const { return count * p / pieces; }
};
Pieces piecesOf(std::size_t count) { return {count, std::max<std::size_t>(1, count / kRowsPerPiece)}; }

// `rows` sorted by `less` on every core: runs sorted apart, then merged in
// pairs.
template <class Less>
void sortOnEveryCore(std::vector<int>& rows, Less less) {
  std::size_t runs = 1;
  while (runs * 2 <= runsFor(rows.size(), kLeastRowsPerRun)) runs *= 2;
  const Pieces cut{rows.size(), runs};
  const auto at = [&](std::size_t r) { return rows.begin() + static_cast<std::ptrdiff_t>(cut.first(r)); };
  onEveryRun(runs, [&](std::size_t r) { std::sort(at(r), at(r + 1), less); });
  for (std::size_t width = 1; width < runs; width *= 2)
    onEveryRun(runs / (2 * width), [&](std::size_t m) {
      const std::size_t a = 2 * width * m;
      std::inplace_merge(at(a), at(a + width), at(a + 2 * width), less);
    });
}

template <class T>
void release(std::vector<T>& v) {
  std::vector<T>().swap(v);
}

}  // namespace

OrderFilterModel::OrderFilterModel(QObject* parent)
    : QAbstractProxyModel(parent),
      texts_({kTextColumns.begin(), kTextColumns.end()}, {kPhoneColumns.begin(), kPhoneColumns.end()}) {}

void OrderFilterModel::setSourceModel(QAbstractItemModel* source) {
  beginResetModel();
  if (sourceModel()) disconnect(sourceModel(), nullptr, this, nullptr);
  QAbstractProxyModel::setSourceModel(source);
  const auto* list = qobject_cast<const OrderListModel*>(source);
  store_ = list ? &list->store() : nullptr;
  if (source) {
    const auto startReset = [this] { beginResetModel(); };
    const auto endReset = [this] { finishReset(); };
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, startReset);
    connect(source, &QAbstractItemModel::modelReset, this, endReset);
    connect(source, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { onInserted(first, last); });
    connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this, startReset);
    connect(source, &QAbstractItemModel::rowsRemoved, this, endReset);
    connect(source, &QAbstractItemModel::dataChanged, this, &OrderFilterModel::onSourceChanged);
  }
  finishReset();
}

void OrderFilterModel::finishReset() {
  onReset();
  endResetModel();
  emit countsChanged();
}

void OrderFilterModel::onInserted(int first, int last) {
  // The store only appends; anything else is taken as a new list.
  if (first != static_cast<int>(viewRow_.size())) {
    beginResetModel();
    finishReset();
    return;
  }
  for (int row = first; row <= last; ++row) placeNew(row);
  emit countsChanged();
}

int OrderFilterModel::storeSize() const { return store_ ? store_->size() : 0; }

bool OrderFilterModel::before(int a, int b) const {
  if (sortColumn_ < 0) return a < b;
  if (sortOrder_ == Qt::DescendingOrder) std::swap(a, b);
  // Equal values keep the order of arrival (the later first when
  // descending), so newest first stays newest first.
  const auto at = [](const auto& keys, int row) -> const auto& { return keys[static_cast<std::size_t>(row)]; };
  if (sortsNumbers_) {
    const double x = at(sortNumbers_, a), y = at(sortNumbers_, b);
    return x < y || (x == y && a < b);
  }
  const int c = QString::compare(at(sortTexts_, a), at(sortTexts_, b));
  return c < 0 || (c == 0 && a < b);
}

bool OrderFilterModel::sortsModelColumn() const { return sortColumn_ >= static_cast<int>(kOrderListColumns); }

void OrderFilterModel::sortKey(int row) {
  const auto at = static_cast<std::size_t>(row);
  if (sortsNumbers_) {
    if (sortNumbers_.size() <= at) sortNumbers_.resize(at + 1);
    sortNumbers_[at] = orderSortValue(store_->at(row), sortColumn_).toDouble();
  } else {
    if (sortTexts_.size() <= at) sortTexts_.resize(at + 1);
    sortTexts_[at] = sortsModelColumn() ? sourceModel()->index(row, sortColumn_).data().toString()
                                        : orderColumnText(store_->at(row), sortColumn_);
  }
}

void OrderFilterModel::computeSortKeys() {
  release(sortNumbers_);
  release(sortTexts_);
  if (sortColumn_ < 0 || !store_) return;
  // A column sorts by its value where it has one, else by the text shown.
  sortsNumbers_ = !sortsModelColumn() && orderSortValue(DeskOrder(), sortColumn_).isValid();
  const auto rows = static_cast<std::size_t>(storeSize());
  if (sortsNumbers_) sortNumbers_.resize(rows);
  else sortTexts_.resize(rows);
  // A column the list model adds after the order's own (the marks it
  // shows) is read through the model, on this thread.
  if (sortsModelColumn()) {
    for (std::size_t row = 0; row < rows; ++row) sortKey(static_cast<int>(row));
    return;
  }
  const Pieces cut = piecesOf(rows);
  onEveryPiece(cut.pieces, [&](std::size_t p) {
    for (std::size_t row = cut.first(p); row < cut.first(p + 1); ++row) sortKey(static_cast<int>(row));
  });
}

void OrderFilterModel::orderAll() {
  ordered_.resize(static_cast<std::size_t>(storeSize()));
  std::iota(ordered_.begin(), ordered_.end(), 0);
  const auto less = [this](int a, int b) { return before(a, b); };
  // A list comes newest first, as the list shows it by default.
  if (!std::is_sorted(ordered_.begin(), ordered_.end(), less)) sortOnEveryCore(ordered_, less);
}

bool OrderFilterModel::accepts(int row) const {
  return textNeedle_.empty() || texts_.matches(row, textNeedle_, phoneNeedle_);
}

void OrderFilterModel::filterFrom(const std::vector<int>& rows) {
  viewRow_.resize(static_cast<std::size_t>(storeSize()), -1);
  const Pieces cut = piecesOf(rows.size());
  std::vector<std::vector<int>> kept(cut.pieces);
  if (!textNeedle_.empty())
    onEveryPiece(cut.pieces, [&](std::size_t p) {
      kept[p].reserve(cut.first(p + 1) - cut.first(p));
      for (std::size_t i = cut.first(p); i < cut.first(p + 1); ++i) {
        if (accepts(rows[i])) kept[p].push_back(rows[i]);
        else viewRow_[static_cast<std::size_t>(rows[i])] = -1;
      }
    });
  std::vector<std::size_t> firsts(cut.pieces + 1, 0);
  for (std::size_t p = 0; p < cut.pieces; ++p)
    firsts[p + 1] = firsts[p] + (textNeedle_.empty() ? cut.first(p + 1) - cut.first(p) : kept[p].size());
  std::vector<int> shown(firsts.back());
  onEveryPiece(cut.pieces, [&](std::size_t p) {
    const int* from = textNeedle_.empty() ? rows.data() + cut.first(p) : kept[p].data();
    for (std::size_t i = firsts[p]; i < firsts[p + 1]; ++i) {
      shown[i] = *from++;
      viewRow_[static_cast<std::size_t>(shown[i])] = static_cast<int>(i);
    }
    std::vector<int>().swap(kept[p]);
  });
  shown_ = std::move(shown);
}

template <class Change>
void OrderFilterModel::relayout(Change change) {
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  const QModelIndexList was = persistentIndexList();
  std::vector<int> sources;
  sources.reserve(static_cast<std::size_t>(was.size()));
  for (const QModelIndex& at : was)
    sources.push_back(at.row() < rowCount() ? shown_[static_cast<std::size_t>(at.row())] : -1);
  change();
  QModelIndexList now;
  now.reserve(was.size());
  for (qsizetype i = 0; i < was.size(); ++i) {
    const int source = sources[static_cast<std::size_t>(i)];
    const int row =
        source >= 0 && source < static_cast<int>(viewRow_.size()) ? viewRow_[static_cast<std::size_t>(source)] : -1;
    now << (row >= 0 ? index(row, was[i].column()) : QModelIndex());
  }
  changePersistentIndexList(was, now);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void OrderFilterModel::renumberFrom(std::size_t at) {
  for (std::size_t i = at; i < shown_.size(); ++i) viewRow_[static_cast<std::size_t>(shown_[i])] = static_cast<int>(i);
}

void OrderFilterModel::onReset() {
  texts_.clear();
  release(ordered_);
  release(shown_);
  release(viewRow_);
  computeSortKeys();
  orderAll();
  if (!textNeedle_.empty() && store_) texts_.build(*store_);
  filterFrom(ordered_);
}

void OrderFilterModel::placeNew(int row) {
  viewRow_.push_back(-1);
  if (sortColumn_ >= 0) sortKey(row);
  texts_.fold(row, store_->at(row));
  const auto less = [this](int a, int b) { return before(a, b); };
  ordered_.insert(std::lower_bound(ordered_.begin(), ordered_.end(), row, less), row);
  if (accepts(row)) show(row);
}

void OrderFilterModel::show(int row) {
  const auto less = [this](int a, int b) { return before(a, b); };
  const auto at = static_cast<std::size_t>(std::lower_bound(shown_.begin(), shown_.end(), row, less) - shown_.begin());
  beginInsertRows({}, static_cast<int>(at), static_cast<int>(at));
  shown_.insert(shown_.begin() + static_cast<std::ptrdiff_t>(at), row);
  renumberFrom(at);
  endInsertRows();
}

void OrderFilterModel::onChanged(int row) {
  if (row < 0 || row >= static_cast<int>(viewRow_.size())) return;
  texts_.fold(row, store_->at(row));
  const auto less = [this](int a, int b) { return before(a, b); };
  ordered_.erase(std::find(ordered_.begin(), ordered_.end(), row));
  if (sortColumn_ >= 0) sortKey(row);
  ordered_.insert(std::lower_bound(ordered_.begin(), ordered_.end(), row, less), row);
  const int was = viewRow_[static_cast<std::size_t>(row)];
  const bool shown = accepts(row);
  if (was < 0 && shown) {
    show(row);
    emit countsChanged();
  } else if (was >= 0 && !shown) {
    beginRemoveRows({}, was, was);
    shown_.erase(shown_.begin() + was);
    viewRow_[static_cast<std::size_t>(row)] = -1;
    renumberFrom(static_cast<std::size_t>(was));
    endRemoveRows();
    emit countsChanged();
  } else if (was >= 0) {
    // Its place among the others, which stay in order.
    const auto first = shown_.begin(), old = first + was;
    auto to = static_cast<int>(std::lower_bound(first, old, row, less) - first);
    if (to == was) to = static_cast<int>(std::lower_bound(old + 1, shown_.end(), row, less) - first) - 1;
    if (to != was) {
      beginMoveRows({}, was, was, {}, to > was ? to + 1 : to);
      shown_.erase(old);
      shown_.insert(shown_.begin() + to, row);
      renumberFrom(static_cast<std::size_t>(std::min(was, to)));
      endMoveRows();
    }
    emit dataChanged(index(to, 0), index(to, columnCount() - 1));
  }
}

bool OrderFilterModel::keysIn(int firstColumn, int lastColumn) const {
  const auto in = [&](int column) { return column >= firstColumn && column <= lastColumn; };
  return in(sortColumn_) || std::any_of(kTextColumns.begin(), kTextColumns.end(), in) ||
         std::any_of(kPhoneColumns.begin(), kPhoneColumns.end(), in);
}

void OrderFilterModel::onSourceChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight) {
  // An order changed in place moves on its own; more than a few rows (a
  // column of marks, say) are placed again all at once.
  constexpr int kFewRows = 64;
  const int first = topLeft.row(), last = bottomRight.row();
  const int left = topLeft.column(), right = bottomRight.column();
  if (first < 0 || last >= static_cast<int>(viewRow_.size())) return;
  const bool few = last - first < kFewRows;
  if (keysIn(left, right)) {
    if (few) {
      for (int row = first; row <= last; ++row) onChanged(row);
      return;
    }
    relayout([&] {
      if (texts_.built()) texts_.build(*store_);
      computeSortKeys();
      orderAll();
      filterFrom(ordered_);
    });
    emit countsChanged();
  } else if (few) {
    for (int row = first; row <= last; ++row)
      if (const int shown = viewRow_[static_cast<std::size_t>(row)]; shown >= 0)
        emit dataChanged(index(shown, left), index(shown, right));
    return;
  }
  if (rowCount() > 0) emit dataChanged(index(0, left), index(rowCount() - 1, right));
}

void OrderFilterModel::setFilterText(const QString& text) {
  const QString typed = text.trimmed();
  std::string texts = foldedUtf8(typed, false), phones = foldedUtf8(typed, true);
  if (texts == textNeedle_) return;
  // A longer text lets through only rows shown now: only those are searched.
  const bool narrows = texts.find(textNeedle_) != std::string::npos &&
                       (phones.empty() || (!phoneNeedle_.empty() && phones.find(phoneNeedle_) != std::string::npos));
  textNeedle_ = std::move(texts);
  phoneNeedle_ = std::move(phones);
  if (!textNeedle_.empty() && !texts_.built() && store_) texts_.build(*store_);
  relayout([&] {
    if (narrows) {
      const std::vector<int> from = std::move(shown_);
      filterFrom(from);
    } else {
      filterFrom(ordered_);
    }
  });
  emit countsChanged();
}

void OrderFilterModel::sort(int column, Qt::SortOrder order) {
  if (column >= columnCount() || (column == sortColumn_ && order == sortOrder_)) return;
  relayout([&] {
    sortColumn_ = std::max(column, -1);
    sortOrder_ = order;
    computeSortKeys();
    orderAll();
    filterFrom(ordered_);
  });
}

QModelIndex OrderFilterModel::index(int row, int column, const QModelIndex& parent) const {
  if (parent.isValid() || row < 0 || column < 0 || row >= rowCount() || column >= columnCount()) return {};
  return createIndex(row, column);
}

QModelIndex OrderFilterModel::parent(const QModelIndex&) const { return {}; }

int OrderFilterModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

int OrderFilterModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() || !sourceModel() ? 0 : sourceModel()->columnCount();
}

bool OrderFilterModel::hasChildren(const QModelIndex& parent) const { return !parent.isValid() && !shown_.empty(); }

QModelIndex OrderFilterModel::mapToSource(const QModelIndex& proxy) const {
  if (!proxy.isValid() || proxy.model() != this || proxy.row() >= rowCount()) return {};
  return sourceModel()->index(shown_[static_cast<std::size_t>(proxy.row())], proxy.column());
}

QModelIndex OrderFilterModel::mapFromSource(const QModelIndex& source) const {
  if (!source.isValid() || source.model() != sourceModel() || source.row() >= static_cast<int>(viewRow_.size()))
    return {};
  const int row = viewRow_[static_cast<std::size_t>(source.row())];
  return row < 0 ? QModelIndex() : index(row, source.column());
}

QVariant OrderFilterModel::data(const QModelIndex& index, int role) const {
  if ((role == Qt::FontRole || role == Qt::BackgroundRole) && marked_ && index.isValid() &&
      marked_(mapToSource(index).row())) {
    if (role == Qt::BackgroundRole) return QBrush(QColor(255, 226, 160));
    QFont bold = deskFont();
    bold.setBold(true);
    return bold;
  }
  return QAbstractProxyModel::data(index, role);
}

QVariant OrderFilterModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && sourceModel()) return sourceModel()->headerData(section, orientation, role);
  return QAbstractItemModel::headerData(section, orientation, role);
}

}  // namespace desk
