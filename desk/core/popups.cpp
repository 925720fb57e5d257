#include "desk/core/popups.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScreen>
#include <QTreeWidget>
#include <algorithm>

#include "desk/core/desk_font.h"
#include "desk/orderlist/list_style.h"

namespace desk {
namespace {

constexpr int kAboveScreenBottom = 30;

struct PopupColumn {
  const char16_t* title;
  int width;
};
// The date column holds the time too ("2012-01-15 10:41"): 30 px wider,
// and the pop-up with it.
constexpr PopupColumn kNewOrderColumns[] = {{u"订单日期", 110}, {u"订单编号", 90}, {u"付款方式", 60}, {u"付款状态", 60}};

bool isLeftPress(QEvent* event) {
  return event->type() == QEvent::MouseButtonPress &&
         static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
}

}  // namespace

QPoint popupPosition(const QRect& screen, const QRect& available, const QSize& frame) {
  const int bottom = std::min(available.y() + available.height(), screen.y() + screen.height() - kAboveScreenBottom);
  return {available.x() + available.width() - frame.width(), bottom - frame.height()};
}

void showAtBottomRight(QWidget* popup) {
  popup->show();
  const QScreen* screen = popup->screen();
  if (!screen) return;
  popup->move(popupPosition(screen->geometry(), screen->availableGeometry(), popup->frameGeometry().size()));
}

NewOrderPopup::NewOrderPopup(QWidget* parent) : QWidget(parent, Qt::Window) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("新订单通知"));
  setFont(deskFont());
  setFixedSize(339, 130);
  list_ = new QTreeWidget(this);
  list_->setObjectName(QStringLiteral("超级列表框1"));
  list_->setGeometry(0, 0, 332, 104);
  list_->setRootIsDecorated(false);
  list_->setUniformRowHeights(true);
  useNarrowCellMargins(list_);
  list_->setColumnCount(static_cast<int>(std::size(kNewOrderColumns)));
  QStringList titles;
  for (const PopupColumn& c : kNewOrderColumns) titles << QString::fromUtf16(c.title);
  list_->setHeaderLabels(titles);
  // The last column keeps its width instead of stretching to the edge.
  list_->header()->setStretchLastSection(false);
  for (int i = 0; i < list_->columnCount(); ++i) list_->setColumnWidth(i, kNewOrderColumns[i].width);
  list_->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  list_->viewport()->installEventFilter(this);
}

void NewOrderPopup::addOrder(const std::array<QString, 4>& columns, OrderKey order) {
  auto* item = new QTreeWidgetItem(list_);
  for (int i = 0; i < 4; ++i) item->setText(i, columns[static_cast<std::size_t>(i)]);
  item->setData(0, Qt::UserRole, QVariant::fromValue<quint64>(order));
  list_->scrollToItem(item);
}

int NewOrderPopup::orderCount() const { return list_->topLevelItemCount(); }

QString NewOrderPopup::cell(int row, int column) const {
  const QTreeWidgetItem* item = list_->topLevelItem(row);
  return item ? item->text(column) : QString();
}

OrderKey NewOrderPopup::orderKey(int row) const {
  const QTreeWidgetItem* item = list_->topLevelItem(row);
  return item ? item->data(0, Qt::UserRole).value<quint64>() : 0;
}

void NewOrderPopup::closeEvent(QCloseEvent* event) {
  emit mainWindowWanted();
  QWidget::closeEvent(event);
}

bool NewOrderPopup::eventFilter(QObject* watched, QEvent* event) {
  if (watched == list_->viewport() && isLeftPress(event)) {
    const QTreeWidgetItem* item = list_->itemAt(static_cast<QMouseEvent*>(event)->position().toPoint());
    if (item) emit orderClicked(item->data(0, Qt::UserRole).value<quint64>());
    close();  // closing shows the main window
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

MessagePopup::MessagePopup(const QString& text, QWidget* parent) : QWidget(parent, Qt::Window) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("收到新消息"));
  setFont(deskFont());
  setFixedSize(307, 83);
  label_ = new QLabel(text, this);
  label_->setObjectName(QStringLiteral("标签1"));
  label_->setTextFormat(Qt::PlainText);  // another agent's text, never markup
  label_->setGeometry(22, 14, 256, 24);
  label_->installEventFilter(this);
}

QString MessagePopup::text() const { return label_->text(); }

bool MessagePopup::eventFilter(QObject* watched, QEvent* event) {
  if (watched == label_ && isLeftPress(event)) {
    emit mainWindowWanted();
    close();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace desk
