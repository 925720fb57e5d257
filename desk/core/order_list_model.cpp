#include "desk/core/order_list_model.h"

#include <algorithm>
#include <iterator>
#include <thread>

#include "platform/gbk.h"
#include "protocol/gbk_text.h"
#include "protocol/order_rows.h"

namespace desk {

const std::array<OrderListColumn, kOrderListColumns> kOrderListColumnTable = {{
    {u"订单日期", 110}, {u"订单编号", 90}, {u"用户名", 80}, {u"收货人", 60},  {u"电话号码", 80},
    {u"手机号码", 80},  {u"总金额", 60},   {u"应收", 0},    {u"配送方式", 60}, {u"支付方式", 60},
    {u"付款状态", 60},  {u"订单状态", 60}, {u"发货状态", 60}, {u"省份", 0},     {u"地址", 0},
    {u"快递费", 0},     {u"支付费", 0},    {u"id", 0},      {u"快递公司", 0},  {u"快递单号", 0},
    {u"邮编", 0},       {u"红包", 0},      {u"积分", 0},
}};

OrderListRow OrderListRow::fromGbk(const OrderColumns& columns) {
  // GBK never takes more UTF-16 units than bytes, so one buffer of the
  // byte count holds the whole row; each column is decoded on its own so
  // a broken trailing byte cannot swallow the next column.
  qsizetype bytes = 0;
  for (const std::string& c : columns) bytes += static_cast<qsizetype>(c.size());
  OrderListRow row;
  row.joined_.resize(bytes);
  QChar* const begin = row.joined_.data();
  QChar* out = begin;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    row.starts_[i] = static_cast<quint32>(out - begin);
    out += platform::gbkToUtf16(columns[i], reinterpret_cast<char16_t*>(out));
  }
  row.starts_[columns.size()] = static_cast<quint32>(out - begin);
  row.joined_.truncate(out - begin);
  row.joined_.squeeze();
  return row;
}

OrderListRow OrderListRow::fromTexts(const std::array<QString, kOrderListColumns>& texts) {
  OrderListRow row;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    row.starts_[i] = static_cast<quint32>(row.joined_.size());
    row.joined_ += texts[i];
  }
  row.starts_[texts.size()] = static_cast<quint32>(row.joined_.size());
  return row;
}

QString OrderListRow::text(int column) const {
  if (column < 0 || column >= static_cast<int>(kOrderListColumns)) return {};
  const auto c = static_cast<std::size_t>(column);
  return joined_.mid(starts_[c], starts_[c + 1] - starts_[c]);
}

void OrderListRow::setText(int column, const QString& text) {
  if (column < 0 || column >= static_cast<int>(kOrderListColumns)) return;
  std::array<QString, kOrderListColumns> texts;
  for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = this->text(static_cast<int>(i));
  texts[static_cast<std::size_t>(column)] = text;
  *this = fromTexts(texts);
}

namespace {

void appendRows(const std::vector<std::string>& lines, std::size_t from, std::size_t to,
                std::vector<OrderListRow>& out) {
  out.reserve(to - from);
  for (std::size_t i = from; i < to; ++i) {
    const std::vector<std::string> fields = proto::splitText(lines[i]);
    if (fields.size() != proto::OrderSummary::kFieldCount) continue;
    out.push_back(OrderListRow::fromGbk(orderColumns(fields, 0, RowSource::List)));
  }
}

}  // namespace

std::vector<OrderListRow> orderListRows(std::string fileText) {
  const std::vector<std::string> lines = proto::splitRows(fileText);
  std::string().swap(fileText);  // the lines hold it now: megabytes for a large list
  // A large list is built on several cores, each on its own run of lines;
  // the runs are joined in file order.
  constexpr std::size_t kLinesPerWorker = 4096;
  const std::size_t workers =
      std::clamp<std::size_t>(lines.size() / kLinesPerWorker, 1, std::max(1u, std::thread::hardware_concurrency()));
  std::vector<std::vector<OrderListRow>> parts(std::min<std::size_t>(workers, 8));
  const std::size_t per = (lines.size() + parts.size() - 1) / parts.size();
  std::vector<std::thread> threads;
  for (std::size_t w = 1; w < parts.size(); ++w)
    threads.emplace_back(appendRows, std::cref(lines), std::min(w * per, lines.size()),
                         std::min((w + 1) * per, lines.size()), std::ref(parts[w]));
  appendRows(lines, 0, std::min(per, lines.size()), parts[0]);
  for (std::thread& t : threads) t.join();
  if (parts.size() == 1) return std::move(parts[0]);
  std::vector<OrderListRow> rows;
  std::size_t total = 0;
  for (const auto& part : parts) total += part.size();
  rows.reserve(total);
  for (auto& part : parts) std::move(part.begin(), part.end(), std::back_inserter(rows));
  return rows;
}

OrderListModel::OrderListModel(QObject* parent) : QAbstractTableModel(parent) {}

int OrderListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int OrderListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(kOrderListColumns);
}

QVariant OrderListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  if (role == Qt::DisplayRole) return text(index.row(), index.column());
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
  return {};
}

QVariant OrderListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(kOrderListColumns)) return {};
  if (role == Qt::DisplayRole) return QString::fromUtf16(kOrderListColumnTable[static_cast<std::size_t>(section)].title);
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
  return {};
}

void OrderListModel::replaceRows(std::vector<OrderListRow> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

void OrderListModel::appendRow(OrderListRow row) {
  const int at = rowCount();
  beginInsertRows({}, at, at);
  rows_.push_back(std::move(row));
  endInsertRows();
}

QString OrderListModel::text(int row, int column) const {
  if (row < 0 || row >= rowCount()) return {};
  return rows_[static_cast<std::size_t>(row)].text(column);
}

void OrderListModel::setText(int row, int column, const QString& text) {
  if (row < 0 || row >= rowCount() || column < 0 || column >= static_cast<int>(kOrderListColumns)) return;
  rows_[static_cast<std::size_t>(row)].setText(column, text);
  const QModelIndex at = index(row, column);
  emit dataChanged(at, at, {Qt::DisplayRole});
}

ModelRowRef::ModelRowRef(OrderListModel& model, int row) : model_(model), index_(model.index(row, 0)) {}

QString ModelRowRef::text(int column) const {
  return index_.isValid() ? model_.text(index_.row(), column) : QString();
}

void ModelRowRef::setText(int column, const QString& text) {
  if (index_.isValid()) model_.setText(index_.row(), column, text);
}

}  // namespace desk
