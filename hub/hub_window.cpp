#include "hub/hub_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

#include "hub/console_text.h"
#include "hub/console_tray.h"
#include "hub/core/hub_service.h"
#include "hub/hub_icon.h"
#include "platform/working_set.h"

namespace hub {
namespace {

// The window was drawn as 520 x 358 with its frame; here the content is
// sized to hold the two lists and the frame comes on top.
constexpr QPoint kWindowAt{50, 50};
constexpr QRect kLogListRect{0, 0, 416, 332};
constexpr QRect kRosterListRect{416, 1, 96, 332};
constexpr QSize kContentSize{kRosterListRect.right() + 1, kRosterListRect.bottom() + 1};

bool askQuit(QWidget* parent) {
  QMessageBox box(QMessageBox::NoIcon, QStringLiteral("操作提示"), QStringLiteral("确定退出？"),
                  QMessageBox::Ok | QMessageBox::Cancel, parent);
  return box.exec() == QMessageBox::Ok;
}

QListWidget* listBox(const QString& name, const QRect& rect, QWidget* parent) {
  auto* list = new QListWidget(parent);
  list->setObjectName(name);
  list->setGeometry(rect);
  list->setUniformItemSizes(true);  // appending stays cheap with many lines
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  return list;
}

QTimer* timer(const QString& name, QObject* parent) {
  auto* t = new QTimer(parent);
  t->setObjectName(name);
  return t;
}

}  // namespace

HubWindow::HubWindow(Seams seams, QWidget* parent)
    : QWidget(parent),
      seams_(std::move(seams)),
      log_(listBox(QStringLiteral("列表框1"), kLogListRect, this)),
      roster_(listBox(QStringLiteral("列表框2"), kRosterListRect, this)),
      menu_(new QMenu(QStringLiteral("操作"), this)),
      clearTimer_(timer(QStringLiteral("时钟1"), this)),
      reconnectTimer_(timer(QStringLiteral("时钟2"), this)),
      tray_(new ConsoleTray(seams_.trayAvailable, this)) {
  if (!seams_.confirmQuit) seams_.confirmQuit = askQuit;
  if (!seams_.trimWorkingSet) seams_.trimWorkingSet = platform::trimWorkingSet;

  setWindowTitle(QStringLiteral("Marlune服务端"));
  setWindowIcon(hubIcon());
  move(kWindowAt);
  setFixedSize(kContentSize);

  log_->setSelectionMode(QAbstractItemView::NoSelection);
  log_->setFocusPolicy(Qt::NoFocus);

  menu_->setObjectName(QStringLiteral("操作"));
  connect(menu_->addAction(QStringLiteral("踢人")), &QAction::triggered, this, &HubWindow::kickSelected);
  roster_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(roster_, &QWidget::customContextMenuRequested, this, &HubWindow::offerMenu);

  clearTimer_->setInterval(kClearPeriodMs);
  connect(clearTimer_, &QTimer::timeout, this, &HubWindow::clearLog);
  clearTimer_->start();
  // Stopped until start-up finds the database down.
  reconnectTimer_->setInterval(0);
  connect(reconnectTimer_, &QTimer::timeout, this, &HubWindow::reconnectDue);

  connect(tray_, &ConsoleTray::restoreWanted, this, &HubWindow::restoreFromTray);
}

HubWindow::~HubWindow() = default;

void HubWindow::listenTo(const ConsoleFeed& feed) {
  // Queued even from this thread, so lines keep the order they were made in.
  connect(&feed, &ConsoleFeed::lineLogged, this, &HubWindow::appendLogLine, Qt::QueuedConnection);
  connect(&feed, &ConsoleFeed::rosterRefreshed, this, &HubWindow::showRoster, Qt::QueuedConnection);
  connect(&feed, &ConsoleFeed::reconnectPeriodSet, this, &HubWindow::setReconnectPeriod, Qt::QueuedConnection);
}

void HubWindow::setReconnectPeriod(int periodMs) {
  if (periodMs <= 0) {
    reconnectTimer_->stop();
    reconnectTimer_->setInterval(0);
  } else if (!reconnectTimer_->isActive() || reconnectTimer_->interval() != periodMs) {
    reconnectTimer_->start(periodMs);
  }
}

void HubWindow::appendLogLine(const QByteArray& gbkLine) {
  log_->addItem(consoleText(gbkLine));
  if (log_->count() > kMaxLogLines) {
    // Drop a tenth at once rather than one line per new line.
    log_->model()->removeRows(0, log_->count() - kMaxLogLines + kMaxLogLines / 10);
  }
  // One scroll after a burst of lines: scrolling lays out the whole list,
  // once per line that grows quadratic.
  if (scrollPending_) return;
  scrollPending_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        scrollPending_ = false;
        log_->scrollToBottom();
      },
      Qt::QueuedConnection);
}

void HubWindow::showRoster(const RosterLines& lines) {
  // Keep the operator's selection on the same desk across a refresh.
  QListWidgetItem* selected = selectedDesk();
  const qlonglong kept = selected ? selected->data(Qt::UserRole).toLongLong() : -1;
  roster_->clear();
  for (const auto& line : lines) {
    auto* item = new QListWidgetItem(consoleText(line.userName), roster_);
    item->setData(Qt::UserRole, line.connection);
    if (line.connection == kept) item->setSelected(true);
  }
}

void HubWindow::clearLog() {
  log_->clear();
  seams_.trimWorkingSet();
}

QListWidgetItem* HubWindow::selectedDesk() const {
  const auto items = roster_->selectedItems();
  return items.isEmpty() ? nullptr : items.first();
}

void HubWindow::offerMenu(const QPoint& at) {
  if (!selectedDesk()) return;
  menu_->popup(roster_->viewport()->mapToGlobal(at));
}

void HubWindow::kickSelected() {
  QListWidgetItem* item = selectedDesk();
  if (!item || !service_) return;
  // By connection number: a desk that left meanwhile is not mistaken for
  // the one now at its row. The refresh comes back through the feed.
  service_->kickConnection(item->data(Qt::UserRole).toLongLong());
}

void HubWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange) return;
  if (isMinimized()) {
    // With no notification area the window stays minimised: hidden with
    // no icon it could never be brought back.
    if (tray_->showIcon())
      QTimer::singleShot(0, this, [this] {
        if (isMinimized()) hide();
      });
  } else {
    tray_->removeIcon();
  }
}

void HubWindow::restoreFromTray() {
  showNormal();
  centreOnScreen();
  raise();
  activateWindow();
  tray_->removeIcon();
}

void HubWindow::centreOnScreen() {
  QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
  if (!s) return;
  const QRect area = s->geometry();
  const QSize frame = frameGeometry().size();
  move(area.x() + (area.width() - frame.width()) / 2, area.y() + (area.height() - frame.height()) / 2);
}

void HubWindow::closeEvent(QCloseEvent* event) {
  if (!seams_.confirmQuit(this)) {
    event->ignore();
    return;
  }
  event->accept();
  emit quitConfirmed();
}

}  // namespace hub
