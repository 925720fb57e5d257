#include "desk/core/desk_main_window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QTextEdit>

#include "desk/core/desk_font.h"
#include "desk/core/gbk.h"
#include "desk/core/list_style.h"
#include "desk/core/order_query.h"
#include "protocol/messages.h"

namespace desk {
namespace {

template <class W>
W* place(W* widget, const char* name, QRect geometry) {
  if (name) widget->setObjectName(QString::fromUtf8(name));
  widget->setGeometry(geometry);
  return widget;
}

QLabel* label(const QString& caption, const char* name, QRect geometry, QWidget* parent) {
  return place(new QLabel(caption, parent), name, geometry);
}

QPushButton* button(const QString& caption, const char* name, QRect geometry, QWidget* parent) {
  return place(new QPushButton(caption, parent), name, geometry);
}

}  // namespace

DeskMainWindow::DeskMainWindow(Parts parts, QWidget* parent)
    : QWidget(parent),
      parts_(std::move(parts)),
      relogin_(parts_.openConnection, parts_.channel, parts_.session, parts_.boxes, this),
      model_(new OrderListModel(parts_.orders, this)),
      tray_(new DeskTray(this)),
      trayAvailable_([] { return QSystemTrayIcon::isSystemTrayAvailable(); }) {
  setWindowTitle(QStringLiteral("Marlune"));
  setFont(deskFont());
  setGeometry(50, 50, 900, 600);
  buildQueryBar();
  buildOrderList();
  buildChat();
  buildStatusBar();

  reconnect_.setObjectName(QStringLiteral("时钟1"));
  heartbeat_.setObjectName(QStringLiteral("时钟2"));
  reconnect_.setParent(this);
  heartbeat_.setParent(this);
  connect(&reconnect_, &QTimer::timeout, this, &DeskMainWindow::reconnectTick);
  connect(&heartbeat_, &QTimer::timeout, this, &DeskMainWindow::heartbeatTick);
  heartbeat_.start(kHeartbeatMs);  // also while the login window is open

  connect(tray_, &DeskTray::showWindowWanted, this, &DeskMainWindow::showFromTray);
  connect(tray_, &DeskTray::exitWanted, this, &DeskMainWindow::quit);
}

DeskMainWindow::~DeskMainWindow() {
  // Timers are members: keep them from being deleted twice as children.
  reconnect_.setParent(nullptr);
  heartbeat_.setParent(nullptr);
  tray_->removeIcon();
}

void DeskMainWindow::buildQueryBar() {
  for (auto [edit, name, x] : {std::tuple{&from_, "日期框1", 8}, std::tuple{&to_, "日期框2", 151}}) {
    *edit = place(new QDateEdit(QDate::currentDate(), this), name, {x, 16, 112, 20});
    (*edit)->setCalendarPopup(true);
    (*edit)->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  }
  label(QStringLiteral("至"), "标签1", {127, 14, 16, 24}, this);
  state_ = place(new QComboBox(this), "组合框_状态", {264, 16, 64, 20});
  for (const OrderStateItem& item : kOrderStateItems) state_->addItem(QString::fromUtf16(item.text), item.number);
  auto* query = button(QStringLiteral("查询"), "按钮_查询", {333, 14, 60, 25}, this);
  connect(query, &QPushButton::clicked, this, &DeskMainWindow::sendQuery);
  auto* exit = button(QStringLiteral("退出"), "按钮_退出", {816, 8, 60, 25}, this);
  connect(exit, &QPushButton::clicked, this, &DeskMainWindow::exitClicked);
}

void DeskMainWindow::buildOrderList() {
  list_ = place(new QTableView(this), "超级列表框1", {0, 48, 896, 288});
  list_->setModel(model_);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setWordWrap(false);
  list_->setShowGrid(false);
  list_->verticalHeader()->hide();
  // Fixed row heights: a view over 100,000 rows never measures them.
  list_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 2);
  useNarrowCellMargins(list_);
  QHeaderView* header = list_->horizontalHeader();
  header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  header->setMinimumSectionSize(0);
  header->setHighlightSections(false);
  for (std::size_t i = 0; i < kOrderListColumnTable.size(); ++i)
    header->resizeSection(static_cast<int>(i), kOrderListColumnTable[i].width);
  list_->viewport()->installEventFilter(this);
}

void DeskMainWindow::buildChat() {
  history_ = place(new QTextEdit(this), "超级编辑框_聊天记录", {3, 341, 789, 176});
  history_->setReadOnly(true);
  history_->setFont(QFont(kChatFontFamily, kChatFontPoints));
  input_ = place(new QLineEdit(this), "编辑框1", {3, 528, 376, 30});
  connect(input_, &QLineEdit::returnPressed, this, &DeskMainWindow::sendChat);
  auto* send = button(QStringLiteral("发送"), "按钮_发送", {398, 533, 60, 25}, this);
  connect(send, &QPushButton::clicked, this, &DeskMainWindow::sendChat);
  label(QStringLiteral("在线客服"), "标签3", {824, 344, 56, 16}, this);
  roster_ = place(new QListWidget(this), "列表框1", {792, 365, 101, 152});
}

void DeskMainWindow::buildStatusBar() {
  user_ = label(QStringLiteral("标签"), "标签_用户名", {616, 536, 88, 24}, this);
  user_->setTextFormat(Qt::PlainText);  // the name as typed
  label(QStringLiteral("在线状态"), "标签2", {720, 536, 64, 24}, this);
  online_ = label(QStringLiteral("在线"), "标签_在线状态", {792, 535, 30, 24}, this);
  onlineButton_ = button(QStringLiteral("上线"), "按钮_上线", {839, 534, 49, 25}, this);
  connect(onlineButton_, &QPushButton::clicked, this, [this] { relogin_.buttonClicked(reconnect_); });
}

void DeskMainWindow::reconnectTick() { relogin_.timerTick(); }

void DeskMainWindow::heartbeatTick() {
  parts_.channel.sendToHub(proto::msg::buildHeartbeat(toGbk(parts_.session.user())));
}

void DeskMainWindow::setOnlineLook(bool online) {
  online_->setText(online ? QStringLiteral("在线") : QStringLiteral("离线"));
  QPalette palette = online_->palette();
  palette.setColor(QPalette::WindowText, online ? QColor(255, 0, 0) : QColor(0, 0, 0));
  online_->setPalette(palette);
  onlineButton_->setEnabled(!online);
}

void DeskMainWindow::setUserName(const QString& name) { user_->setText(name); }

void DeskMainWindow::appendChat(const std::vector<ChatSegment>& segments) {
  QTextCursor cursor(history_->document());
  cursor.movePosition(QTextCursor::End);
  for (const ChatSegment& segment : segments) {
    QTextCharFormat format;
    format.setFont(QFont(kChatFontFamily, kChatFontPoints));
    format.setForeground(segment.colour);
    QString text = segment.text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    cursor.insertText(text, format);
  }
}

void DeskMainWindow::scrollChatByPage() {
  history_->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
}

void DeskMainWindow::setRoster(const QStringList& names) {
  roster_->clear();
  roster_->addItems(names);
}

void DeskMainWindow::showFromTray() {
  minimisedByClose_ = false;
  setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
  show();
  if (const QScreen* s = screen()) {
    QRect frame = frameGeometry();
    frame.moveCenter(s->availableGeometry().center());
    move(frame.topLeft());
  }
  raise();
  activateWindow();
}

bool DeskMainWindow::isHiddenForPopup() const { return !isVisible() || (minimisedByClose_ && isMinimized()); }

void DeskMainWindow::sendQuery() {
  const std::string query = buildOrderQuery(from_->date(), to_->date(), state_->currentData().toInt());
  if (!parts_.channel.sendToHub(query)) parts_.boxes.inform(this, kCommFailedText);
}

void DeskMainWindow::sendChat() {
  if (input_->text().isEmpty()) return;
  if (!parts_.channel.sendToHub(proto::msg::buildChat(toGbk(input_->text()))))
    parts_.boxes.inform(this, kCommFailedText);
  input_->clear();
  input_->setFocus();
}

void DeskMainWindow::openSelectedOrder() {
  const QModelIndexList rows = list_->selectionModel()->selectedRows();
  if (rows.isEmpty()) return;
  if (parts_.detail) {
    parts_.detail->openDetail(parts_.orders.keyAt(rows.front().row()));
  } else {
    QDialog placeholder(this);
    placeholder.setWindowTitle(QStringLiteral("订单详情"));
    placeholder.exec();
  }
}

void DeskMainWindow::exitClicked() {
  if (parts_.boxes.confirm(this, QStringLiteral("确定要退出系统吗"))) quit();
}

void DeskMainWindow::quit() {
  tray_->removeIcon();
  emit quitRequested();
}

void DeskMainWindow::closeEvent(QCloseEvent* event) {
  event->ignore();
  if (trayAvailable_()) {
    tray_->showIcon();
    hide();
  } else {
    // No notification area: a hidden window could never come back.
    minimisedByClose_ = true;
    showMinimized();
  }
}

void DeskMainWindow::changeEvent(QEvent* event) {
  if (event->type() == QEvent::WindowStateChange && !isMinimized()) minimisedByClose_ = false;
  QWidget::changeEvent(event);
}

bool DeskMainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == list_->viewport() && event->type() == QEvent::MouseButtonDblClick) {
    // Let the view select the row under the pointer first.
    const bool handled = QWidget::eventFilter(watched, event);
    QMetaObject::invokeMethod(this, &DeskMainWindow::openSelectedOrder, Qt::QueuedConnection);
    return handled;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace desk
