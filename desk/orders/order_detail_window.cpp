#include "desk/orders/order_detail_window.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QTreeWidget>
#include <array>

#include "desk/core/desk_font.h"
#include "desk/core/gbk.h"
#include "desk/core/list_style.h"
#include "desk/orders/courier_list.h"
#include "desk/orders/detail_button_states.h"
#include "desk/orders/order_amounts.h"
#include "desk/orders/order_row_columns.h"
#include "desk/orders/tracking_window.h"
#include "desk/orders/widget_placing.h"
#include "protocol/messages.h"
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

constexpr int kComputed = -1;

// Value labels and the order-list column each one shows.
struct LabelPlace {
  Panel panel;
  const char* name;
  QRect place;
  int column;
};
constexpr std::array<LabelPlace, 19> kLabels{{
    {kHeader, "标签_订单编号", {65, 5, 108, 20}, kRowOrderNumber},
    {kHeader, "标签_下单时间", {247, 5, 108, 20}, kRowOrderDate},
    {kHeader, "标签_订单状态", {434, 5, 120, 20}, kComputed},
    {kHeader, "标签_支付方式", {651, 5, 108, 20}, kRowPaymentMethod},
    {kHeader, "标签_会员名", {65, 30, 108, 20}, kRowMemberName},
    {kHeader, "标签_收件人", {247, 30, 108, 20}, kRowConsignee},
    {kHeader, "标签_电话号码", {434, 30, 120, 20}, kRowTelephone},
    {kHeader, "标签_手机号码", {651, 30, 108, 20}, kRowMobile},
    {kHeader, "标签_省份", {65, 60, 53, 20}, kRowProvince},
    {kHeader, "标签_收货地址", {126, 60, 360, 20}, kRowAddress},
    {kWindow, "标签_邮编", {500, 64, 56, 20}, kRowPostcode},
    // Lies under the two buttons, hidden; filled first of all, at opening.
    {kHeader, "标签_id", {678, 60, 80, 24}, kComputed},
    {kAmounts, "标签_商品金额", {62, 9, 51, 20}, kRowGoodsAmount},
    {kAmounts, "标签_快递费用", {180, 9, 51, 20}, kRowShippingFee},
    {kAmounts, "标签_支付费用", {297, 9, 51, 20}, kRowPaymentFee},
    {kAmounts, "标签_总金额", {401, 9, 51, 20}, kComputed},
    {kAmounts, "标签_红包", {520, 8, 34, 20}, kRowBonus},
    {kAmounts, "标签_积分抵扣", {617, 8, 34, 20}, kRowPointsAmount},
    {kAmounts, "标签_实收", {695, 8, 63, 20}, kComputed},
}};

const QString kCashOnDelivery = QStringLiteral("货到付款");

QString utf8(const char* text) { return QString::fromUtf8(text); }

}  // namespace

DetailActions DetailActions::standard(const std::filesystem::path& configIni) {
  const QString iniPath = QString::fromStdU16String(configIni.u16string());
  return DetailActions{
      [iniPath](int position, const WaybillOrder& order, QWidget* parent) {
        openWaybillForm(position, order, iniPath, parent);
      },
      [](const DeliveryNote& note, QWidget* parent) { desk::exportDeliveryNote(note, parent); },
      [configIni](const QString& courier, const QString& number, QWidget* parent) {
        TrackingWindow::open(courier, number, configIni, parent);
      },
  };
}

OrderDetailWindow::OrderDetailWindow(OrderDetailParts parts, QWidget* parent)
    : QDialog(parent), parts_(std::move(parts)) {
  setWindowTitle(QStringLiteral("订单详情"));
  setFixedSize(776, 452);
  setFont(deskFont());
  buildPanels();
  buildGoodsList();
  buildActions();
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
  id->hide();  // holds the order id for the requests; not for the agent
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
  QPushButton* exit = placeButton(panel, "按钮_退出", QStringLiteral("退出"), {696, 8, 60, 25});
  connect(ship_, &QPushButton::clicked, this, &OrderDetailWindow::ship);
  connect(waybill, &QPushButton::clicked, this, &OrderDetailWindow::printWaybill);
  connect(note, &QPushButton::clicked, this, &OrderDetailWindow::exportDeliveryNote);
  connect(tracking, &QPushButton::clicked, this, &OrderDetailWindow::openTracking);
  connect(exit, &QPushButton::clicked, this, &QDialog::accept);
}

void OrderDetailWindow::start() {
  loadCouriers();
  findChild<QLabel*>(QStringLiteral("标签_id"))->setText(parts_.row.text(kRowOrderId));
  awaitingGoods_ = send(proto::msg::buildOrderInfo(toGbk(orderId())));
  applyButtonStates();
  selectRowCourier();
  number_->setText(parts_.row.text(kRowTrackingNumber));
  fillLabels();
}

void OrderDetailWindow::loadCouriers() {
  courier_->clear();
  courier_->addItems(loadCourierList(parts_.courierListPath));
  courier_->setCurrentIndex(-1);
}

void OrderDetailWindow::applyButtonStates() {
  const DetailButtonStates states =
      detailButtonStates(parts_.row.text(kRowOrderStatus), parts_.row.text(kRowShippingStatus));
  confirm_->setVisible(states.confirmShown);
  receipt_->setVisible(states.receiptShown);
  ship_->setEnabled(states.shipEnabled);
  ship_->setText(states.shipModifies ? kModifyCaption : kShipCaption);
}

void OrderDetailWindow::selectRowCourier() {
  const QString stored = parts_.row.text(kRowCourier);
  int selected = -1;
  for (int i = 0; i < courier_->count(); ++i)
    if (courier_->itemText(i) == stored) selected = i;  // the last equal item
  courier_->setCurrentIndex(selected);
}

void OrderDetailWindow::fillLabels() {
  auto label = [this](const char* name) { return findChild<QLabel*>(utf8(name)); };
  for (const LabelPlace& entry : kLabels) {
    if (entry.column == kComputed) continue;
    QLabel* shown = label(entry.name);
    shown->setText(parts_.row.text(entry.column));
    // A long address is cut at the label's edge; the tip shows it whole,
    // escaped where the tip would otherwise take it for markup.
    const QString text = shown->text();
    shown->setToolTip(Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text);
  }
  label("标签_订单状态")
      ->setText(parts_.row.text(kRowOrderStatus) + u'-' + parts_.row.text(kRowPayStatus) + u'-' +
                parts_.row.text(kRowShippingStatus));
  label("标签_总金额")
      ->setText(orderTotalText(labelText("标签_快递费用"), labelText("标签_支付费用"), labelText("标签_商品金额")));
  label("标签_实收")
      ->setText(amountReceivedText(labelText("标签_总金额"), labelText("标签_红包"), labelText("标签_积分抵扣")));
}

// The id and payment method the opening showed: a list refilled while the
// window is open no longer holds the row, and an action must not then go
// out with an empty id or count a cash-on-delivery order as prepaid.
QString OrderDetailWindow::orderId() const { return labelText("标签_id"); }

bool OrderDetailWindow::send(const std::string& text) {
  if (parts_.channel.sendToHub(text)) return true;
  parts_.boxes.inform(this, kCommFailedText);
  return false;
}

void OrderDetailWindow::takeGoodsReply(const std::string& gbkMessage) {
  awaitingGoods_ = false;
  const std::string name = proto::msg::payloadOf(gbkMessage, proto::msg::kOrderInfo);
  const std::vector<GoodsListRow> rows = goodsListRows(parts_.fetcher.fetchExchangeFile(name));
  goods_->clear();
  for (const GoodsListRow& row : rows) goods_->addTopLevelItem(new QTreeWidgetItem(QStringList(row.begin(), row.end())));
  parts_.channel.sendToHub(proto::msg::buildPlsDel(name));
}

void OrderDetailWindow::confirmOrder() {
  if (!send(proto::msg::buildConfirm(toGbk(orderId())))) return;
  parts_.boxes.inform(this, QStringLiteral("确认成功"));
  parts_.row.setText(kRowOrderStatus, QStringLiteral("确认"));
  confirm_->hide();
}

void OrderDetailWindow::ship() {
  // A "|" or line break typed into the number would split the message into
  // more fields and the hub would drop the shipment, after the agent was
  // told it succeeded: such characters are replaced as in every row.
  const std::string courier = proto::sanitizeField(toGbk(selectedCourier()));
  const std::string number = proto::sanitizeField(toGbk(trackingNumber()));
  if (!send(proto::msg::buildShip(toGbk(orderId()), courier, number))) return;
  parts_.boxes.inform(this, QStringLiteral("发货成功"));
  parts_.row.setText(kRowShippingStatus, QStringLiteral("已发货"));
  // The row keeps what was recorded: reopened before the next query, the
  // window would otherwise show no courier and number, and "修改" would
  // overwrite the shop's record with those empty values.
  parts_.row.setText(kRowCourier, fromGbk(courier));
  parts_.row.setText(kRowTrackingNumber, fromGbk(number));
  ship_->setEnabled(false);
}

void OrderDetailWindow::confirmReceipt() {
  const QString amount =
      labelText("标签_支付方式") == kCashOnDelivery ? labelText("标签_总金额") : QStringLiteral("0");
  if (!send(proto::msg::buildReceipt(toGbk(orderId()), toGbk(amount)))) return;
  parts_.boxes.inform(this, QStringLiteral("签收成功"));
  parts_.row.setText(kRowShippingStatus, QStringLiteral("已签收"));
  receipt_->hide();
}

void OrderDetailWindow::printWaybill() {
  if (parts_.actions.printWaybill) parts_.actions.printWaybill(courier_->currentIndex(), waybillOrder(), this);
}

void OrderDetailWindow::exportDeliveryNote() {
  if (parts_.actions.exportNote) parts_.actions.exportNote(deliveryNote(), this);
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

std::vector<GoodsListRow> OrderDetailWindow::goodsRows() const {
  std::vector<GoodsListRow> rows;
  for (int i = 0; i < goods_->topLevelItemCount(); ++i) {
    GoodsListRow row;
    for (int c = 0; c < kGoodsColumnCount; ++c) row[c] = goods_->topLevelItem(i)->text(c);
    rows.push_back(std::move(row));
  }
  return rows;
}

WaybillOrder OrderDetailWindow::waybillOrder() const {
  return WaybillOrder{labelText("标签_收件人"), labelText("标签_会员名"), labelText("标签_收货地址"),
                      labelText("标签_手机号码"), labelText("标签_电话号码"), labelText("标签_省份"),
                      labelText("标签_邮编"), labelText("标签_总金额")};
}

DeliveryNote OrderDetailWindow::deliveryNote() const {
  DeliveryNote note;
  note.orderNumber = labelText("标签_订单编号");
  note.orderTime = labelText("标签_下单时间");
  for (const GoodsListRow& row : goodsRows())
    note.goods.push_back(DeliveryNoteLine{row[kGoodsNumberColumn], row[kGoodsNameColumn], row[kQuantityColumn],
                                          row[kMarketPriceColumn], row[kPriceColumn], row[kSubtotalColumn]});
  note.bonus = labelText("标签_红包");
  note.pointsAmount = labelText("标签_积分抵扣");
  note.consignee = labelText("标签_收件人");
  note.province = labelText("标签_省份");
  note.address = labelText("标签_收货地址");
  note.phone = labelText("标签_电话号码");
  note.mobile = labelText("标签_手机号码");
  return note;
}

}  // namespace desk
