#include "desk/core/desk_main_window.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QTime>
#include <QTextEdit>
#include <algorithm>

#include "desk/core/column_share.h"
#include "desk/core/date_box.h"
#include "desk/core/desk_font.h"
#include "desk/core/split_handle.h"
#include "desk/core/gbk.h"
#include "desk/core/window_memory.h"
#include "desk/orderlist/list_style.h"
#include "desk/orderlist/order_finder.h"
#include "desk/orderlist/order_list_clipboard.h"
#include "desk/orderlist/order_query.h"
#include "desk/orderlist/overdue_orders.h"
#include "protocol/time_encoding.h"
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

constexpr QSize kFirstSize{900, 600};
// The list takes most of the extra height, the chat the rest, and the
// split between them is the agent's (dragged, kept); the query bar's filter
// box a share of the extra width, no more than a search text needs.
constexpr double kListShare = 0.8, kChatShare = 1.0 - kListShare;
constexpr double kFilterShare = 0.25;
// At the first size the list keeps 100 of its 288 pixels and the chat 60 of
// its 176, whatever the split; a larger window only adds to both.
constexpr int kLeastSplit = 100 - 288, kMostSplit = 176 - 60;
constexpr Growth kGrowth[] = {
    {"编辑框_筛选", 0, 0, kFilterShare, 0},
    {"标签_筛选数", kFilterShare, 0, 0, 0},
    {"按钮_搜索全部", kFilterShare, 0, 0, 0},
    {"按钮_退出", 1, 0, 0, 0},
    {"超级列表框1", 0, 0, 1, kListShare, 0, 1},
    {"分隔条", 0, kListShare, 1, 0, 1, 0},
    {"超级编辑框_聊天记录", 0, kListShare, 1, kChatShare, 1, -1},
    {"标签3", 1, kListShare, 0, 0, 1, 0},
    {"列表框1", 1, kListShare, 0, kChatShare, 1, -1},
    // The chat's input and the status line share the extra width.
    {"编辑框1", 0, 1, 0.5, 0},
    {"按钮_发送", 0.5, 1, 0, 0},
    {"按钮_操作", 0.5, 1, 0, 0},
    {"标签_状态栏", 0.5, 1, 0.5, 0},
    {"标签_用户名", 1, 1, 0, 0},
    {"标签2", 1, 1, 0, 0},
    {"标签_在线状态", 1, 1, 0, 0},
    {"按钮_上线", 1, 1, 0, 0},
};

// Phone numbers and payment texts whose width a column needs by default.
struct WideEnough {
  int column;
  const char16_t* sample;
};
constexpr WideEnough kWideEnough[] = {
    {1, u"2012011512345"}, {4, u"0755-12345678"}, {5, u"13800000000"}, {9, u"货到付款"}, {10, u"未付款"},
};

}  // namespace

DeskMainWindow::DeskMainWindow(Parts parts, QWidget* parent)
    : QWidget(parent),
      parts_(std::move(parts)),
      model_(new OrderListModel(parts_.orders, this)),
      shown_(new OrderFilterModel(this)),
      growth_(*this, kFirstSize, kGrowth),
      tray_(new DeskTray(this)),
      trayAvailable_([] { return QSystemTrayIcon::isSystemTrayAvailable(); }) {
  setWindowTitle(QStringLiteral("Marlune"));
  setFont(deskFont());
  setGeometry(QRect({50, 50}, kFirstSize));
  setMinimumSize(kFirstSize);
  buildQueryBar();
  buildOrderList();
  buildBatchActions();
  buildChat();
  buildSplit();
  buildStatusBar();
  finder_ = new OrderFinder(*this, *shown_, parts_.session.listRequest(), parts_.channel, parts_.boxes);
  connect(new QShortcut(Qt::Key_F5, this), &QShortcut::activated, this, &DeskMainWindow::sendQuery);
  connect(&parts_.session.listRequest(), &OrderListRequest::busyChanged, this, &DeskMainWindow::setBusy);
  connect(&parts_.session.newOrderMarks(), &NewOrderMarks::countChanged, this, [this](int count) {
    setWindowTitle(NewOrderMarks::titleFor(count));
    tray_->setTip(NewOrderMarks::titleFor(count));
  });
  parts_.session.showBoxesOver(this);

  connect(tray_, &DeskTray::showWindowWanted, this, &DeskMainWindow::showFromTray);
  connect(tray_, &DeskTray::exitWanted, this, &DeskMainWindow::quit);
}

DeskMainWindow::~DeskMainWindow() {
  parts_.session.showBoxesOver(nullptr);
  tray_->removeIcon();
}

void DeskMainWindow::buildQueryBar() {
  for (auto [edit, name, x] : {std::tuple{&from_, "日期框1", 8}, std::tuple{&to_, "日期框2", 151}}) {
    *edit = place(new DateBox(QDate::currentDate(), this), name, {x, 16, 112, 20});
    (*edit)->setCalendarPopup(true);
    (*edit)->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  }
  label(QStringLiteral("至"), "标签1", {127, 14, 16, 24}, this);
  state_ = place(new QComboBox(this), "组合框_状态", {264, 16, 64, 20});
  for (const OrderStateItem& item : kOrderStateItems) state_->addItem(QString::fromUtf16(item.text), item.number);
  query_ = button(QStringLiteral("查询"), "按钮_查询", {333, 14, 60, 25}, this);
  connect(query_, &QPushButton::clicked, this, &DeskMainWindow::sendQuery);
  buildQuickRanges();
  // What the list holds when it is a search's or a quick range's, in the
  // dates' place; a click on it brings the dates back.
  caption_ = label(QString(), "标签_列表内容", {8, 16, 255, 20}, this);
  caption_->setTextFormat(Qt::PlainText);  // a search text as typed
  caption_->setToolTip(QStringLiteral("单击返回日期查询"));
  caption_->installEventFilter(this);
  caption_->hide();
  connect(&parts_.session.listRequest(), &OrderListRequest::captionChanged, this, &DeskMainWindow::showCaption);
  auto* exit = button(QStringLiteral("退出"), "按钮_退出", {816, 8, 60, 25}, this);
  connect(exit, &QPushButton::clicked, this, &DeskMainWindow::exitClicked);
}

void DeskMainWindow::buildQuickRanges() {
  auto* quick = place(new QToolButton(this), "按钮_快捷", {400, 1, 46, 23});
  quick->setText(QStringLiteral("快捷"));
  quick->setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(quick);
  for (const QuickRange& range : kQuickRanges) {
    connect(menu->addAction(QString::fromUtf16(range.text)), &QAction::triggered, this,
            [this, range] { sendQuickRange(range); });
  }
  quick->setMenu(menu);
  // The calendars' own way back to today.
  for (QDateEdit* edit : {from_, to_}) {
    QCalendarWidget* calendar = edit->calendarWidget();
    auto* bar = calendar ? calendar->findChild<QWidget*>(QStringLiteral("qt_calendar_navigationbar")) : nullptr;
    auto* row = bar ? qobject_cast<QHBoxLayout*>(bar->layout()) : nullptr;
    if (!row) continue;
    auto* today = new QToolButton(bar);
    today->setObjectName(QStringLiteral("按钮_今天"));
    today->setText(QStringLiteral("今天"));
    today->setAutoRaise(true);
    row->addWidget(today);
    connect(today, &QToolButton::clicked, edit, [edit, calendar] {
      edit->setDate(QDate::currentDate());
      calendar->setSelectedDate(QDate::currentDate());
      calendar->window()->hide();
    });
  }
}

void DeskMainWindow::sendQuickRange(const QuickRange& range) {
  const QDate today = QDate::currentDate();
  from_->setDate(today.addDays(-range.firstDaysBack));
  to_->setDate(today.addDays(-range.lastDaysBack));
  if (!range.overdue) {
    sendQuery();
    return;
  }
  // Every state of its days, the overdue kept as the answer comes.
  state_->setCurrentIndex(0);
  const int hours = parts_.overdueHours;
  const std::int64_t now = proto::countFromTime(proto::localNow());
  sendListQuery(OrderListRequest::Kind::Overdue, QStringLiteral("超时未发货（下单超过%1小时）").arg(hours),
                [now, hours](const DeskOrder& order) { return isOverdue(order, now, hours); });
}

void DeskMainWindow::showCaption(const QString& caption) {
  caption_->setText(caption);
  caption_->setVisible(!caption.isEmpty());
  for (const char* name : {"日期框1", "标签1", "日期框2"})
    if (auto* w = findChild<QWidget*>(QString::fromUtf8(name), Qt::FindDirectChildrenOnly)) w->setVisible(caption.isEmpty());
}

void DeskMainWindow::buildOrderList() {
  list_ = place(new QTableView(this), "超级列表框1", {0, 48, 896, 288});
  model_->showPrinted(parts_.printed);
  shown_->setSourceModel(model_);
  shown_->setMarked([this](int row) { return parts_.session.newOrderMarks().isMarked(parts_.orders.at(row)); });
  list_->setModel(shown_);
  list_->setSortingEnabled(true);
  list_->sortByColumn(OrderFilterModel::kDateColumn, Qt::DescendingOrder);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Ctrl and Shift clicks and Ctrl+A select several orders for batch work.
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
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
  header->setSortIndicatorShown(true);
  for (std::size_t i = 0; i < kOrderListColumnTable.size(); ++i)
    header->resizeSection(static_cast<int>(i), kOrderListColumnTable[i].width);
  // "打单" only where this desk keeps the marks.
  header->resizeSection(OrderListModel::kPrintedColumn, parts_.printed ? 40 : 0);
  // Measured in bold: a new order's row is.
  QFont bold = list_->font();
  bold.setBold(true);
  const QFontMetrics metrics(bold);
  for (const WideEnough& w : kWideEnough)
    header->resizeSection(w.column, std::max(header->sectionSize(w.column),
                                             metrics.horizontalAdvance(QString::fromUtf16(w.sample)) + 8));
  list_->viewport()->installEventFilter(this);
  columns_ = std::make_unique<ColumnShare>(*header);
  auto* keys = new OrderListClipboard(*list_, [this](int viewRow) -> std::optional<DeskOrder> {
    const QModelIndex source = shown_->mapToSource(shown_->index(viewRow, 0));
    if (!source.isValid()) return std::nullopt;
    return parts_.orders.at(source.row());
  });
  connect(keys, &OrderListClipboard::openWanted, this, &DeskMainWindow::openSelectedOrder);
  // After a refill the list shows its top.
  connect(shown_, &QAbstractItemModel::modelReset, list_, &QTableView::scrollToTop);
}

void DeskMainWindow::buildBatchActions() {
  // The lower half of the query bar's free part; the filter has the upper.
  selected_ = label(QString(), "标签_已选", {660, 25, 120, 20}, this);
  connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &DeskMainWindow::showSelectionCount);
  connect(shown_, &QAbstractItemModel::modelReset, this, &DeskMainWindow::showSelectionCount);
  // A filter hides rows in a layout change, which says nothing of the selection.
  connect(shown_, &QAbstractItemModel::layoutChanged, this, &DeskMainWindow::showSelectionCount);
  if (OrderBatchHost* batch = parts_.batch) {
    struct Entry {
      const char16_t* caption;
      const char* name;
      QRect place;
      std::function<void()> run;
    };
    const Entry entries[] = {
        {u"批量打快递单", "按钮_批量打快递单", {410, 24, 90, 23}, [this, batch] { batch->printWaybills(selectedOrders()); }},
        {u"批量出货单", "按钮_批量出货单", {504, 24, 78, 23},
         [this, batch] { batch->exportDeliveryNotes(selectedOrders()); }},
        {u"导出列表", "按钮_导出列表", {586, 24, 70, 23}, [this, batch] { batch->exportList(*list_); }},
    };
    for (const Entry& e : entries) {
      auto* action = new QAction(QString::fromUtf16(e.caption), this);
      connect(action, &QAction::triggered, this, e.run);
      auto* b = button(action->text(), e.name, e.place, this);
      connect(b, &QPushButton::clicked, action, &QAction::trigger);
      connect(action, &QAction::enabledChanged, b, &QPushButton::setEnabled);
      batchActions_ << action;
    }
    // Shipping work: on the "操作" menu with the three above, and on the
    // list's context menu.
    struct Work {
      const char16_t* caption;
      QKeySequence keys;
      std::function<void()> run;
    };
    const Work work[] = {
        {u"批量确认", {}, [this, batch] { batch->confirmOrders(selectedOrders()); }},
        {u"批量电子面单", {}, [this, batch] { batch->printElectronicWaybills(selectedOrders()); }},
        {u"拣货单", {}, [this, batch] { batch->printPickList(selectedOrders()); }},
        {u"扫描发货", QKeySequence(Qt::Key_F9), [batch] { batch->scanToShip(); }},
        {u"导入发货", {}, [batch] { batch->importShipments(); }},
    };
    QList<QAction*> shipping;
    for (const Work& w : work) {
      auto* action = new QAction(QString::fromUtf16(w.caption), this);
      action->setShortcut(w.keys);
      action->setShortcutContext(Qt::WindowShortcut);
      connect(action, &QAction::triggered, this, w.run);
      addAction(action);
      shipping << action;
    }
    selectionActions_ = {batchActions_[0], batchActions_[1], shipping[0], shipping[1], shipping[2]};
    auto* menu = new QMenu(this);
    menu->addActions(batchActions_);
    menu->addSeparator();
    menu->addActions(shipping);
    auto* operations = button(QStringLiteral("操作"), "按钮_操作", {470, 533, 60, 25}, this);
    operations->setMenu(menu);
    list_->setContextMenuPolicy(Qt::ActionsContextMenu);
    list_->addActions(batchActions_ + shipping);
  }
  showSelectionCount();
}

void DeskMainWindow::showSelectionCount() {
  const qsizetype count = list_->selectionModel()->selectedRows().size();
  selected_->setText(count > 0 ? QStringLiteral("已选 %1 单").arg(count) : QString());
  // These need orders; the list can be exported as it stands.
  for (QAction* action : selectionActions_) action->setEnabled(count > 0);
}

std::vector<OrderKey> DeskMainWindow::selectedOrders() const {
  const QModelIndexList rows = selectedRowsInOrder(*list_);
  std::vector<OrderKey> keys;
  keys.reserve(static_cast<std::size_t>(rows.size()));
  for (const QModelIndex& row : rows) keys.push_back(parts_.orders.keyAt(shown_->mapToSource(row).row()));
  return keys;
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

void DeskMainWindow::buildSplit() {
  auto* handle = place(new SplitHandle(this), "分隔条", {0, 336, 896, 5});
  connect(handle, &SplitHandle::dragged, this, [this](int pixels) {
    if (!dragStart_) dragStart_ = growth_.split();
    growth_.setSplit(std::clamp(*dragStart_ + pixels, kLeastSplit, kMostSplit));
    growth_.apply();
  });
  connect(handle, &SplitHandle::released, this, [this] { dragStart_.reset(); });
}

void DeskMainWindow::buildStatusBar() {
  status_ = label(QString(), "标签_状态栏", {536, 536, 78, 24}, this);
  status_->setTextFormat(Qt::PlainText);
  user_ = label(QStringLiteral("标签"), "标签_用户名", {616, 536, 88, 24}, this);
  user_->setTextFormat(Qt::PlainText);  // the name as typed
  label(QStringLiteral("在线状态"), "标签2", {720, 536, 64, 24}, this);
  online_ = label(QStringLiteral("在线"), "标签_在线状态", {792, 535, 30, 24}, this);
  onlineButton_ = button(QStringLiteral("上线"), "按钮_上线", {839, 534, 49, 25}, this);
  connect(onlineButton_, &QPushButton::clicked, this, [this] { parts_.session.onlineClicked(); });
}

void DeskMainWindow::setOfflineReason(const QString& reason) {
  setOnlineLook(false);
  online_->setToolTip(reason);
  onlineButton_->setToolTip(reason);
}

void DeskMainWindow::setOnlineLook(bool online) {
  if (online) {
    online_->setToolTip(QString());
    onlineButton_->setToolTip(QString());
  }
  online_->setText(online ? QStringLiteral("在线") : QStringLiteral("离线"));
  QPalette palette = online_->palette();
  palette.setColor(QPalette::WindowText, online ? QColor(255, 0, 0) : QColor(0, 0, 0));
  online_->setPalette(palette);
  onlineButton_->setEnabled(!online);
}

void DeskMainWindow::setUserName(const QString& name) { user_->setText(name); }

QString DeskMainWindow::statusText() const { return status_->text(); }

void DeskMainWindow::showStatus(const QString& text) {
  const QString line = QTime::currentTime().toString(QStringLiteral("hh:mm:ss ")) + text;
  status_->setToolTip(line);  // cut at the label's edge when long
  status_->setText(line);
}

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

void DeskMainWindow::sendQuery() { sendListQuery(OrderListRequest::Kind::Query, {}, {}); }

void DeskMainWindow::sendListQuery(OrderListRequest::Kind kind, const QString& caption,
                                   std::function<bool(const DeskOrder&)> keep) {
  OrderListRequest& request = parts_.session.listRequest();
  if (request.busy()) return;
  // A range typed backwards means the same days.
  if (from_->date() > to_->date()) {
    const QDate first = to_->date();
    to_->setDate(from_->date());
    from_->setDate(first);
  }
  const std::string query = buildOrderQuery(from_->date(), to_->date(), state_->currentData().toInt());
  if (!parts_.channel.sendToHub(query)) {
    parts_.boxes.inform(this, kCommFailedText);
    return;
  }
  request.begin(kind, caption, std::move(keep));
}

void DeskMainWindow::setBusy(bool busy) {
  query_->setEnabled(!busy);
  if (busy) QApplication::setOverrideCursor(Qt::BusyCursor);
  else QApplication::restoreOverrideCursor();
}

void DeskMainWindow::sendChat() {
  if (input_->text().isEmpty()) return;
  if (!parts_.channel.sendToHub(proto::msg::buildChat(toGbk(input_->text()))))
    parts_.boxes.inform(this, kCommFailedText);
  input_->clear();
  input_->setFocus();
}

std::optional<int> DeskMainWindow::selectedStoreRow() const {
  const QModelIndexList rows = list_->selectionModel()->selectedRows();
  if (rows.isEmpty()) return std::nullopt;
  // Among several selected, the one double-clicked.
  const QModelIndex current = list_->currentIndex();
  const QModelIndex row =
      current.isValid() && list_->selectionModel()->isRowSelected(current.row()) ? current : rows.front();
  const QModelIndex source = shown_->mapToSource(row);
  if (!source.isValid()) return std::nullopt;
  return source.row();
}

void DeskMainWindow::showOrder(OrderKey key) {
  const std::optional<int> row = parts_.orders.rowOf(key);
  if (!row) return;
  QModelIndex at = shown_->mapFromSource(model_->index(*row, 0));
  if (!at.isValid()) {
    finder_->box()->clear();
    at = shown_->mapFromSource(model_->index(*row, 0));
  }
  list_->selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  list_->scrollTo(at);
  openSelectedOrder();
}

void DeskMainWindow::openSelectedOrder() {
  const std::optional<int> row = selectedStoreRow();
  if (!row) return;
  parts_.session.newOrderMarks().opened(parts_.orders.at(*row));
  if (parts_.detail) parts_.detail->openDetail(parts_.orders.keyAt(*row));
}

void DeskMainWindow::exitClicked() {
  if (parts_.boxes.confirm(this, QStringLiteral("确定要退出系统吗"))) quit();
}

void DeskMainWindow::rememberIn(const QString& iniFile) {
  memoryFile_ = iniFile;
  int split = growth_.split();
  WindowMemory(memoryFile_).restore(*this, *list_->horizontalHeader(), split);
  growth_.setSplit(std::clamp(split, kLeastSplit, kMostSplit));
  growth_.apply();
  // The widths restored are the ones that window had.
  if (columns_) columns_->widthIs(list_->width());
}

void DeskMainWindow::remember() {
  if (!memoryFile_.isEmpty()) WindowMemory(memoryFile_).save(*this, *list_->horizontalHeader(), growth_.split());
}

void DeskMainWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  growth_.apply();
  if (columns_) columns_->fit(list_->width());
}

void DeskMainWindow::quit() {
  remember();
  tray_->removeIcon();
  emit quitRequested();
}

void DeskMainWindow::closeEvent(QCloseEvent* event) {
  event->ignore();
  remember();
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
  if (watched == caption_ && event->type() == QEvent::MouseButtonPress) {
    showCaption({});
    return true;
  }
  if (list_ && watched == list_->viewport() && event->type() == QEvent::MouseButtonDblClick) {
    // Let the view select the row under the pointer first.
    const bool handled = QWidget::eventFilter(watched, event);
    QMetaObject::invokeMethod(this, &DeskMainWindow::openSelectedOrder, Qt::QueuedConnection);
    return handled;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace desk
