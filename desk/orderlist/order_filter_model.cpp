#include "desk/orderlist/order_filter_model.h"

#include <QBrush>
#include <QColor>
#include <QFont>

#include "desk/core/desk_font.h"
#include "desk/orderlist/order_amounts.h"
#include "desk/orderlist/order_list_columns.h"

namespace desk {
namespace {

// Between folded columns: no typed text holds it, so no match spans two.
constexpr QChar kColumnGap = QChar(0x1F);

}  // namespace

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

QString foldForFilter(const QString& text) {
  QString out(text.size(), Qt::Uninitialized);
  QChar* o = out.data();
  for (QChar c : text) {
    char16_t u = c.unicode();
    if (u >= 0xFF01 && u <= 0xFF5E) u = static_cast<char16_t>(u - 0xFEE0);  // full-width ASCII
    if (u >= 'A' && u <= 'Z') u = static_cast<char16_t>(u + ('a' - 'A'));
    *o++ = QChar(u);
  }
  return out;
}

QString foldPhone(const QString& text) {
  QString out = foldForFilter(text);
  out.removeIf([](QChar c) { return c == u' ' || c == u'-' || c == QChar(0x3000); });
  return out;
}

OrderFilterModel::OrderFilterModel(QObject* parent) : QSortFilterProxyModel(parent) {
  setDynamicSortFilter(true);
  setSortRole(kOrderSortRole);
}

void OrderFilterModel::setSourceModel(QAbstractItemModel* source) {
  if (sourceModel()) disconnect(sourceModel(), nullptr, this, nullptr);
  keys_.clear();
  // Connected before the base class connects its own handlers, so the keys
  // of a changed or moved row are forgotten before it is filtered again.
  if (source) {
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
      keys_.clear();
      clearSortKeys();
    });
    connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex&, int first, int) { forget(first, static_cast<int>(keys_.size()) - 1); });
    connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex&, int first, int) { forget(first, static_cast<int>(keys_.size()) - 1); });
    connect(source, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& a, const QModelIndex& b) { forget(a.row(), b.row()); });
  }
  QSortFilterProxyModel::setSourceModel(source);
}

void OrderFilterModel::forget(int first, int last) {
  for (int r = std::max(first, 0); r <= last; ++r) {
    const auto at = static_cast<std::size_t>(r);
    if (at < keys_.size()) keys_[at].valid = false;
    if (at < sortStates_.size()) sortStates_[at] = kUnknown;
  }
}

namespace {

// The entry of `row`, the vector grown to the source's rows first.
template <class Key>
Key& entry(std::vector<Key>& keys, int row, const QAbstractItemModel& source) {
  const auto at = static_cast<std::size_t>(row);
  if (keys.size() <= at) keys.resize(std::max(static_cast<std::size_t>(source.rowCount()), at + 1));
  return keys[at];
}

}  // namespace

void OrderFilterModel::clearSortKeys() const {
  sortStates_.clear();
  sortNumbers_.clear();
  sortTexts_.clear();
}

OrderFilterModel::KeyState OrderFilterModel::sortKeyOf(int sourceRow, int column) const {
  if (column != sortKeysColumn_) {
    clearSortKeys();
    sortKeysColumn_ = column;
  }
  unsigned char& state = entry(sortStates_, sourceRow, *sourceModel());
  if (state != kUnknown) return static_cast<KeyState>(state);
  const QModelIndex at = sourceModel()->index(sourceRow, column);
  const QVariant value = at.data(kOrderSortRole);
  if (value.isValid() && value.typeId() != QMetaType::QString) {
    entry(sortNumbers_, sourceRow, *sourceModel()) = value.toDouble();
    state = kNumber;
  } else {
    entry(sortTexts_, sourceRow, *sourceModel()) = value.isValid() ? value.toString() : at.data().toString();
    state = kText;
  }
  return static_cast<KeyState>(state);
}

const OrderFilterModel::RowKeys& OrderFilterModel::keysOf(int sourceRow) const {
  RowKeys& keys = entry(keys_, sourceRow, *sourceModel());
  if (keys.valid) return keys;
  const QAbstractItemModel& m = *sourceModel();
  QString texts;
  for (int column : kTextColumns) {
    texts += m.index(sourceRow, column).data().toString();
    texts += kColumnGap;
  }
  QString phones;
  for (int column : kPhoneColumns) {
    phones += m.index(sourceRow, column).data().toString();
    phones += kColumnGap;
  }
  keys.texts = foldForFilter(texts);
  keys.phones = foldPhone(phones);
  keys.valid = true;
  return keys;
}

void OrderFilterModel::setFilterText(const QString& text) {
  const QString needle = foldForFilter(text.trimmed());
  if (needle == needle_) return;
  needle_ = needle;
  phoneNeedle_ = foldPhone(needle);
  invalidateRowsFilter();
}

QVariant OrderFilterModel::data(const QModelIndex& index, int role) const {
  if ((role == Qt::FontRole || role == Qt::BackgroundRole) && marked_ && index.isValid() &&
      marked_(mapToSource(index).row())) {
    if (role == Qt::BackgroundRole) return QBrush(QColor(255, 226, 160));
    QFont bold = deskFont();
    bold.setBold(true);
    return bold;
  }
  return QSortFilterProxyModel::data(index, role);
}

bool OrderFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
  if (needle_.isEmpty() || sourceParent.isValid()) return true;
  const RowKeys& keys = keysOf(sourceRow);
  return keys.texts.contains(needle_) || (!phoneNeedle_.isEmpty() && keys.phones.contains(phoneNeedle_));
}

bool OrderFilterModel::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  const int a = left.row(), b = right.row();
  const KeyState l = sortKeyOf(a, left.column()), r = sortKeyOf(b, left.column());
  const auto at = [](const auto& keys, int row) -> const auto& { return keys[static_cast<std::size_t>(row)]; };
  if (l == kNumber && r == kNumber) {
    if (at(sortNumbers_, a) != at(sortNumbers_, b)) return at(sortNumbers_, a) < at(sortNumbers_, b);
  } else if (l == kText && r == kText) {
    if (const int c = QString::compare(at(sortTexts_, a), at(sortTexts_, b)); c != 0) return c < 0;
  } else {
    return l == kNumber;  // a column is one or the other; numbers first if not
  }
  // Equal values keep the order of arrival, so newest first stays newest first.
  return left.row() < right.row();
}

}  // namespace desk
