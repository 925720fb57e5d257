#pragma once
// The order list as the agent sees it: the loaded orders filtered by the
// text of the filter box and sorted by a column (newest first by default).
// A view over the list model; each row's searchable texts are folded once
// when the row arrives or changes, so a keystroke only compares.
#include <QSortFilterProxyModel>
#include <QString>
#include <array>
#include <functional>
#include <vector>

#include "desk/orderlist/desk_order.h"

namespace desk {

// Texts as the filter compares them: full-width ASCII (digits, letters,
// "－") as half-width, Latin letters in lower case.
QString foldForFilter(const QString& text);
// The same without spaces and "-", as phone numbers are compared.
QString foldPhone(const QString& text);

// The role a list model answers with a column's value for sorting (a
// number for dates and amounts); display text where it gives none.
inline constexpr int kOrderSortRole = Qt::UserRole + 1;
// That value of an order: add_time for the date, the amount for amounts and
// the id as numbers; nothing (sort by the text shown) for the others.
QVariant orderSortValue(const DeskOrder& order, int column);

class OrderFilterModel : public QSortFilterProxyModel {
  Q_OBJECT
 public:
  // The columns the filter looks in; the phone columns ignore spaces and "-".
  static constexpr std::array<int, 6> kTextColumns = {1, 2, 3, 14, 18, 19};
  static constexpr std::array<int, 2> kPhoneColumns = {4, 5};
  static constexpr int kDateColumn = 0;

  explicit OrderFilterModel(QObject* parent = nullptr);
  void setSourceModel(QAbstractItemModel* source) override;

  void setFilterText(const QString& text);
  const QString& filterText() const { return needle_; }
  // Rows for which `marked(sourceRow)` holds are shown bold on a colour band.
  void setMarked(std::function<bool(int sourceRow)> marked) { marked_ = std::move(marked); }
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 protected:
  bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

 private:
  struct RowKeys {
    QString texts;   // the text columns folded, joined with a separator
    QString phones;  // the phone columns folded without spaces and "-"
    bool valid = false;
  };
  // A row's sort key in sortKeysColumn_: kNumber in sortNumbers_, kText in
  // sortTexts_ (allocated only when a column sorts by text): a million
  // orders sorted by date keep 9 bytes each.
  enum KeyState : unsigned char { kUnknown, kNumber, kText };
  KeyState sortKeyOf(int sourceRow, int column) const;
  const RowKeys& keysOf(int sourceRow) const;
  void clearSortKeys() const;
  void forget(int first, int last);

  std::function<bool(int)> marked_;
  QString needle_, phoneNeedle_;
  mutable std::vector<RowKeys> keys_;
  mutable std::vector<unsigned char> sortStates_;
  mutable std::vector<double> sortNumbers_;
  mutable std::vector<QString> sortTexts_;
  mutable int sortKeysColumn_ = -1;
};

}  // namespace desk
