#include "desk/orders/order_detail_window.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QTimer>
#include <QTreeWidget>
#include <array>
#include <memory>

#include "desk/core/desk_font.h"
#include "desk/core/gbk.h"
#include "desk/orderlist/order_list_columns.h"
#include "desk/core/utf8_text.h"
#include "desk/orderlist/list_style.h"
#include "desk/orders/courier_list.h"
#include "desk/orders/delivery_note_export.h"
#include "desk/orders/tracking_window.h"
#include "desk/orders/widget_placing.h"
#include "protocol/order_rows.h"

namespace desk {

namespace {

enum Panel { kWindow, kHeader, kAmounts, kActions };

struct PanelPlace {
  const char* name;
  QRect place;
};
constexpr std::array<PanelPlace, 4> kPanels{{
    {nullptr, {}},
    {"外形框1", {2, 4, 766, 92}},
    {"外形框2", {2, 307, 766, 42}},
    {"外形框3", {2, 351, 766, 42}},
}};

struct CaptionPlace {
  Panel panel;
  const char* text;
  QRect place;
};
constexpr std::array<CaptionPlace, 17> kCaptions{{
    {kHeader, "订单编号", {8, 5, 57, 20}},
    {kHeader, "下单时间", {187, 5, 60, 20}},
    {kHeader, "订单状态", {375, 5, 59, 20}},
    {kHeader, "支付方式", {584, 5, 67, 20}},
    {kHeader, "会员名", {8, 30, 57, 20}},
    {kHeader, "收件人", {187, 30, 60, 20}},
    {kHeader, "电话号码", {375, 30, 59, 20}},
    {kHeader, "手机号码", {584, 30, 67, 20}},
    {kHeader, "收货地址", {8, 61, 57, 20}},
    {kAmounts, "商品金额", {8, 9, 54, 20}},
    {kAmounts, "快递费用", {123, 9, 57, 20}},
    {kAmounts, "支付费用", {240, 9, 57, 20}},
    {kAmounts, "总金额", {357, 9, 44, 20}},
    {kAmounts, "使用红包", {463, 8, 57, 20}},
    {kAmounts, "积分抵扣", {560, 8, 57, 20}},
    {kAmounts, "实收", {664, 8, 31, 20}},
    {kActions, "快递单号", {95, 9, 55, 20}},
}};

// Value labels, what each one shows, and whether its tip repeats it (the
// order's own texts, which can be longer than the label).
struct LabelPlace {
  Panel panel;
  const char* name;
  QRect place;
  DetailValue shows;
  bool tip = true;
};
constexpr std::array<LabelPlace, 19> kLabels{{
    {kHeader, "标签_订单编号", {65, 5, 108, 20}, DetailValue::OrderNumber},
    {kHeader, "标签_下单时间", {247, 5, 108, 20}, DetailValue::OrderTime},
    {kHeader, "标签_订单状态", {434, 5, 120, 20}, DetailValue::Status, false},
    {kHeader, "标签_支付方式", {651, 5, 108, 20}, DetailValue::PaymentMethod},
    {kHeader, "标签_会员名", {65, 30, 108, 20}, DetailValue::MemberName},
    {kHeader, "标签_收件人", {247, 30, 108, 20}, DetailValue::Consignee},
    {kHeader, "标签_电话号码", {434, 30, 120, 20}, DetailValue::Telephone},
    {kHeader, "标签_手机号码", {651, 30, 108, 20}, DetailValue::Mobile},
    {kHeader, "标签_省份", {65, 60, 53, 20}, DetailValue::Province},
    {kHeader, "标签_收货地址", {126, 60, 360, 20}, DetailValue::Address},
    {kWindow, "标签_邮编", {500, 64, 56, 20}, DetailValue::Postcode},
    // Lies under the two buttons, hidden; filled first of all, at opening.
    {kHeader, "标签_id", {678, 60, 80, 24}, DetailValue::OrderId, false},
    {kAmounts, "标签_商品金额", {62, 9, 51, 20}, DetailValue::GoodsAmount},
    {kAmounts, "标签_快递费用", {180, 9, 51, 20}, DetailValue::ShippingFee},
    {kAmounts, "标签_支付费用", {297, 9, 51, 20}, DetailValue::PaymentFee},
    {kAmounts, "标签_总金额", {401, 9, 51, 20}, DetailValue::Total, false},
    {kAmounts, "标签_红包", {520, 8, 34, 20}, DetailValue::Bonus},
    {kAmounts, "标签_积分抵扣", {617, 8, 34, 20}, DetailValue::PointsAmount},
    {kAmounts, "标签_实收", {695, 8, 63, 20}, DetailValue::Received, false},
}};

}  // namespace

DetailActions DetailActions::standard(const DeskConfig& config, PrintedMarks* marks) {
  return DetailActions{
      [config, marks](int position, const WaybillOrder& order, QWidget* parent) {
        openWaybillForm(position, order, config, parent, marks);
      },
      // Where the last note went, kept for the desk's run by every copy.
      [lastFolder = std::make_shared<QString>(), config](const DeliveryNote& note, QWidget* parent) {
        DeliveryNoteSetup setup;
        setup.shop = DeliveryNoteShop::from(config);
        return desk::exportDeliveryNote(note, parent, *lastFolder, setup);
      },
      [config](const QString& courier, const QString& number, QWidget* parent) {
        TrackingWindow::open(courier, number, config, parent);
      },
      [config, marks](const LabelOpening& opening) {
        LabelOpening marked = opening;
        marked.marks = marks;
        openElectronicWaybills(marked, config);
      },
  };
}

OrderDetailWindow::OrderDetailWindow(OrderDetailParts parts, QWidget* parent)
    : QDialog(parent), parts_(std::move(parts)), detail_(parts_.store, parts_.order, parts_.channel, parts_.sent) {
  setWindowTitle(QStringLiteral("订单详情"));
  setFixedSize(776, 624);
  setFont(deskFont());
  buildPanels();
  buildGoodsList();
  buildActions();
  buildHistory();
}

void OrderDetailWindow::buildHistory() {
  placeLabel(this, "", QStringLiteral("买家留言"), {8, 424, 57, 20});
  QLabel* message = placeLabel(this, "标签_买家留言", QString(), {65, 424, 700, 20});
  message->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  message->setFocusPolicy(Qt::ClickFocus);
  placeLabel(this, "标签_订单历史", QStringLiteral("订单历史"), {8, 446, 300, 20});
  history_ = new QTreeWidget(this);
  history_->setObjectName(QStringLiteral("超级列表框_历史"));
  history_->setGeometry(2, 468, 766, 118);
  history_->setRootIsDecorated(false);
  history_->setUniformRowHeights(true);
  history_->setHeaderLabels({QStringLiteral("时间"), QStringLiteral("操作人"), QStringLiteral("订单状态"),
                             QStringLiteral("付款状态"), QStringLiteral("发货状态"), QStringLiteral("备注")});
  for (const auto& [column, width] : {std::pair{0, 120}, {1, 90}, {2, 70}, {3, 70}, {4, 70}})
    history_->setColumnWidth(column, width);
  useNarrowCellMargins(history_);
  note_ = new QLineEdit(this);
  note_->setObjectName(QStringLiteral("编辑框_备注"));
  note_->setGeometry(8, 593, 600, 22);
  note_->setMaxLength(255);  // what the shop's history keeps
  note_->setPlaceholderText(QStringLiteral("给订单添加备注"));
  addNote_ = placeButton(this, "按钮_备注", QStringLiteral("备注"), {618, 592, 60, 25});
  connect(addNote_, &QPushButton::clicked, this, &OrderDetailWindow::addNote);
  historyWait_ = new QTimer(this);
  historyWait_->setSingleShot(true);
  historyWait_->setInterval(kHistoryWaitMs);
  connect(historyWait_, &QTimer::timeout, this, &OrderDetailWindow::historyUnanswered);
}

void OrderDetailWindow::buildPanels() {
  std::array<QWidget*, 4> panels{this, nullptr, nullptr, nullptr};
  for (int p = kHeader; p <= kActions; ++p) {
    auto* frame = new QFrame(this);
    frame->setObjectName(utf8(kPanels[p].name));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setGeometry(kPanels[p].place);
    panels[p] = frame;
  }
  for (const CaptionPlace& caption : kCaptions) placeLabel(panels[caption.panel], "", utf8(caption.text), caption.place);
  for (const LabelPlace& label : kLabels) {
    // Agents copy addresses and numbers. A click gives the focus, so the
    // Tab order and the first focus stay with the controls.
    QLabel* value = placeLabel(panels[label.panel], label.name, QString(), label.place);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    value->setFocusPolicy(Qt::ClickFocus);
  }
  QLabel* id = findChild<QLabel*>(QStringLiteral("标签_id"));
  id->setText(QStringLiteral("0"));
  id->hide();  // kept where it always was, but not for the agent
  // Who changed the order while it is open; empty until then.
  placeLabel(this, "标签_操作", QString(), {8, 400, 760, 20});
  QWidget* header = panels[kHeader];
  confirm_ = placeButton(header, "按钮_确认订单", QStringLiteral("确认订单"), {626, 55, 60, 25});
  receipt_ = placeButton(header, "按钮_确认收货", QStringLiteral("确认收货"), {696, 55, 60, 25});
  connect(confirm_, &QPushButton::clicked, this, &OrderDetailWindow::confirmOrder);
  connect(receipt_, &QPushButton::clicked, this, &OrderDetailWindow::confirmReceipt);
}

void OrderDetailWindow::buildGoodsList() {
  goods_ = new QTreeWidget(this);
  goods_->setObjectName(QStringLiteral("超级列表框1"));
  goods_->setGeometry(2, 96, 766, 208);
  goods_->setRootIsDecorated(false);
  goods_->setUniformRowHeights(true);
  goods_->setSelectionMode(QAbstractItemView::SingleSelection);
  QStringList titles;
  for (const GoodsColumnTitle& column : kGoodsColumns) titles << utf8(column.title);
  goods_->setHeaderLabels(titles);
  for (int c = 0; c < kGoodsColumnCount; ++c) goods_->setColumnWidth(c, kGoodsColumns[c].width);
  goods_->header()->setStretchLastSection(false);
  useNarrowCellMargins(goods_);
}

void OrderDetailWindow::buildActions() {
  QWidget* panel = findChild<QFrame*>(QStringLiteral("外形框3"));
  courier_ = new QComboBox(panel);
  courier_->setObjectName(QStringLiteral("组合框_快递公司"));
  courier_->setGeometry(8, 8, 78, 20);
  courier_->setEditable(false);
  // The box is narrow; its list shows the longer names whole.
  courier_->view()->setMinimumWidth(140);
  number_ = new QLineEdit(panel);
  number_->setObjectName(QStringLiteral("编辑框_快递单号"));
  number_->setGeometry(150, 8, 128, 20);
  ship_ = placeButton(panel, "按钮_发货", kShipCaption, {288, 8, 60, 25});
  QPushButton* waybill = placeButton(panel, "按钮_打快递单", QStringLiteral("打快递单"), {363, 7, 60, 25});
  QPushButton* note = placeButton(panel, "按钮_打出货单", QStringLiteral("出货单"), {432, 7, 60, 25});
  QPushButton* tracking = placeButton(panel, "按钮_快递追踪", QStringLiteral("快递追踪"), {504, 7, 60, 25});
  QPushButton* label = placeButton(panel, "按钮_电子面单", QStringLiteral("电子面单"), {570, 7, 60, 25});
  QPushButton* exit = placeButton(panel, "按钮_退出", QStringLiteral("退出"), {696, 8, 60, 25});
  connect(label, &QPushButton::clicked, this, &OrderDetailWindow::openElectronicWaybill);
  connect(ship_, &QPushButton::clicked, this, &OrderDetailWindow::ship);
  connect(waybill, &QPushButton::clicked, this, &OrderDetailWindow::printWaybill);
  connect(note, &QPushButton::clicked, this, &OrderDetailWindow::exportDeliveryNote);
  connect(tracking, &QPushButton::clicked, this, &OrderDetailWindow::openTracking);
  connect(exit, &QPushButton::clicked, this, &QDialog::accept);
}

void OrderDetailWindow::start() {
  loadCouriers();
  sent(detail_.requestGoods());
  if (detail_.requestHistory()) historyWait_->start();
  applyButtonStates();
  selectOrderCourier();
  number_->setText(detail_.trackingNumber());
  fillLabels();
}

void OrderDetailWindow::loadCouriers() {
  courier_->clear();
  courier_->addItems(loadCourierList(parts_.courierListPath));
  courier_->setCurrentIndex(-1);
}

void OrderDetailWindow::applyButtonStates() {
  const DetailButtonStates states = detail_.buttons();
  confirm_->setVisible(states.confirmShown);
  receipt_->setVisible(states.receiptShown);
  ship_->setEnabled(states.shipEnabled);
  ship_->setText(states.shipModifies ? kModifyCaption : kShipCaption);
}

void OrderDetailWindow::selectOrderCourier() {
  const DeskOrder& order = detail_.order();
  QStringList items;
  for (int i = 0; i < courier_->count(); ++i) items << courier_->itemText(i);
  // A shipped order shows what it was shipped with, nothing else.
  const int shipping = order.code(StatusKind::Shipping);
  const bool shipped = shipping == kShipped || shipping == kSignedFor;
  courier_->setCurrentIndex(startingCourier(items, order.text(proto::OrderField::InvoiceName),
                                            shipped ? QString() : order.text(proto::OrderField::ShippingName)));
}

void OrderDetailWindow::fillLabels() {
  for (const LabelPlace& entry : kLabels) {
    QLabel* shown = findChild<QLabel*>(utf8(entry.name));
    const QString text = detail_.value(entry.shows);
    shown->setText(text);
    if (!entry.tip) continue;
    // A long address is cut at the label's edge; the tip shows it whole,
    // escaped where the tip would otherwise take it for markup.
    shown->setToolTip(Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text);
  }
}

bool OrderDetailWindow::sent(bool wentOut) {
  if (!wentOut) parts_.boxes.inform(this, kCommFailedText);
  return wentOut;
}

void OrderDetailWindow::showGoods(std::vector<GoodsListRow> rows) {
  goods_->clear();
  for (const GoodsListRow& row : rows) goods_->addTopLevelItem(new QTreeWidgetItem(QStringList(row.begin(), row.end())));
  detail_.setGoods(std::move(rows));
}

void OrderDetailWindow::showChange(const QString& user, const DeskOrder& changed) {
  using proto::OrderField;
  const QString courier = detail_.order().text(OrderField::InvoiceName);
  const QString number = detail_.order().text(OrderField::InvoiceNo);
  findChild<QLabel*>(QStringLiteral("标签_操作"))->setText(detail_.takeChange(user, changed));
  if (!history_->isHidden()) detail_.requestHistory();
  applyButtonStates();
  fillLabels();
  // What the agent typed stays unless the order's record itself changed.
  if (detail_.order().text(OrderField::InvoiceName) != courier) selectOrderCourier();
  if (detail_.order().text(OrderField::InvoiceNo) != number) number_->setText(detail_.trackingNumber());
}

void OrderDetailWindow::showHistory(const proto::msg::OrderHistoryFile& history) {
  historyWait_->stop();
  historyKnown_ = true;
  findChild<QLabel*>(QStringLiteral("标签_买家留言"))->setText(fromGbk(history.postscript));
  history_->clear();
  for (const proto::msg::OrderHistoryEntry& entry : history.entries) {
    const QStringList columns{
        orderTimeText(entry.at, 19), fromGbk(entry.user), statusWord(StatusKind::Order, statusCode(entry.orderStatus)),
        statusWord(StatusKind::Pay, statusCode(entry.payStatus)),
        statusWord(StatusKind::Shipping, statusCode(entry.shippingStatus)), fromGbk(entry.note)};
    history_->addTopLevelItem(new QTreeWidgetItem(columns));
  }
}

void OrderDetailWindow::historyUnanswered() {
  if (historyKnown_) return;
  for (QWidget* part : std::initializer_list<QWidget*>{history_, note_, addNote_}) part->hide();
  findChild<QLabel*>(QStringLiteral("标签_订单历史"))->setText(QStringLiteral("订单历史和备注：服务端不支持"));
}

void OrderDetailWindow::addNote() {
  if (note_->text().trimmed().isEmpty()) return;
  if (!sent(detail_.addNote(note_->text()))) return;
  note_->clear();  // the hub's "orderchanged|" brings the history again
}

void OrderDetailWindow::showUndone(const SentChanges::Change& change) {
  detail_.undo(change);
  findChild<QLabel*>(QStringLiteral("标签_操作"))->setText(QStringLiteral("修改未能写入数据库，已恢复原状"));
  applyButtonStates();
  fillLabels();
}

void OrderDetailWindow::confirmOrder() {
  if (!sent(detail_.confirm())) return;
  announce(QStringLiteral("确认成功"));
}

void OrderDetailWindow::ship() {
  if (!OrderDetail::shipmentComplete(selectedCourier(), trackingNumber())) {
    parts_.boxes.inform(this, QStringLiteral("请选择快递公司并填写快递单号"));
    return;
  }
  if (!sent(detail_.ship(selectedCourier(), trackingNumber()))) return;
  announce(QStringLiteral("发货成功"));
}

void OrderDetailWindow::confirmReceipt() {
  if (!sent(detail_.confirmReceipt())) return;
  announce(QStringLiteral("签收成功"));
}

void OrderDetailWindow::announce(const QString& what) {
  // Said, not asked to be clicked away: an agent confirms and ships all day.
  findChild<QLabel*>(QStringLiteral("标签_操作"))->setText(what);
  if (parts_.announce)
    parts_.announce(QStringLiteral("订单 %1 %2").arg(detail_.order().text(proto::OrderField::OrderSn), what));
  applyButtonStates();
  fillLabels();
}

void OrderDetailWindow::printWaybill() {
  const int position = courier_->currentIndex();
  if (waybillCourierAt(position)) {
    if (parts_.actions.printWaybill) parts_.actions.printWaybill(position, detail_.waybillOrder(), this);
    return;
  }
  if (position < 0) {
    parts_.boxes.inform(this, QStringLiteral("请先选择快递公司"));
    return;
  }
  if (parts_.boxes.confirm(this, QStringLiteral("%1 没有纸质快递单。用电子面单打印吗？").arg(selectedCourier())))
    openElectronicWaybill();
}

void OrderDetailWindow::openElectronicWaybill() {
  if (!parts_.actions.electronicWaybill) return;
  parts_.actions.electronicWaybill(
      LabelOpening{parts_.store, parts_.channel, parts_.boxes, {parts_.order}, selectedCourier(), true, this});
  // What the waybill did to the order (shipped with its number) shows here.
  if (const std::optional<DeskOrder> now = parts_.store.find(parts_.order);
      now && now->code(StatusKind::Shipping) != detail_.order().code(StatusKind::Shipping)) {
    showChange(QStringLiteral("本机"), *now);
  }
}

void OrderDetailWindow::exportDeliveryNote() {
  if (!parts_.actions.exportNote) return;
  DeliveryNote note = detail_.deliveryNote();
  note.agent = parts_.agent;
  const DeliveryNoteSaved saved = parts_.actions.exportNote(note, this);
  if (saved.outcome == DeliveryNoteSaved::Saved)
    findChild<QLabel*>(QStringLiteral("标签_操作"))->setText(QStringLiteral("出货单已保存：") + saved.path);
  else if (saved.outcome == DeliveryNoteSaved::Failed)
    parts_.boxes.inform(this, QStringLiteral("出货单未能保存：") + saved.path);
}

void OrderDetailWindow::openTracking() {
  if (parts_.actions.track) parts_.actions.track(selectedCourier(), trackingNumber(), this);
}

QString OrderDetailWindow::labelText(const char* objectName) const {
  const QLabel* label = findChild<QLabel*>(utf8(objectName));
  return label ? label->text() : QString();
}

QString OrderDetailWindow::selectedCourier() const {
  return courier_->currentIndex() >= 0 ? courier_->itemText(courier_->currentIndex()) : QString();
}

QString OrderDetailWindow::trackingNumber() const { return number_->text(); }

}  // namespace desk
