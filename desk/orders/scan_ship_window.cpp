#include "desk/orders/scan_ship_window.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace desk {

ScanShipWindow::ScanShipWindow(OrderStore& store, HubChannel& channel, const QStringList& couriers,
                               std::function<void()> alarm, QWidget* parent)
    : QDialog(parent), session_(store, channel), alarm_(alarm ? std::move(alarm) : [] { QApplication::beep(); }) {
  setWindowTitle(QStringLiteral("扫描发货"));
  resize(560, 420);
  courier_ = new QComboBox(this);
  courier_->setObjectName(QStringLiteral("组合框_快递公司"));
  courier_->addItem(QStringLiteral("按单号识别"), QString());
  for (const QString& c : couriers) courier_->addItem(c, c);
  connect(courier_, &QComboBox::currentIndexChanged, this, [this] {
    session_.setCourier(courier_->currentData().toString());
    input_->setFocus();
  });
  input_ = new QLineEdit(this);
  input_->setObjectName(QStringLiteral("编辑框_扫描"));
  QFont big = input_->font();
  big.setPointSize(big.pointSize() + 6);
  input_->setFont(big);
  prompt_ = new QLabel(QStringLiteral("请扫描订单号"), this);
  prompt_->setObjectName(QStringLiteral("标签_提示"));
  prompt_->setTextFormat(Qt::PlainText);
  prompt_->setFont(big);
  shipped_ = new QTreeWidget(this);
  shipped_->setObjectName(QStringLiteral("超级列表框_已发货"));
  shipped_->setRootIsDecorated(false);
  shipped_->setHeaderLabels({QStringLiteral("订单编号"), QStringLiteral("快递公司"), QStringLiteral("快递单号")});
  shipped_->setColumnWidth(0, 150);
  shipped_->setColumnWidth(1, 100);
  auto* exit = new QPushButton(QStringLiteral("退出"), this);
  exit->setObjectName(QStringLiteral("按钮_退出"));
  exit->setAutoDefault(false);
  connect(exit, &QPushButton::clicked, this, &QDialog::accept);

  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("快递公司"), this));
  top->addWidget(courier_, 1);
  auto* main = new QVBoxLayout(this);
  main->addLayout(top);
  main->addWidget(input_);
  main->addWidget(prompt_);
  main->addWidget(shipped_, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  bottom->addWidget(exit);
  main->addLayout(bottom);

  pause_.setSingleShot(true);
  pause_.setInterval(kPauseMs);
  connect(&pause_, &QTimer::timeout, this, &ScanShipWindow::scanEnded);
  connect(input_, &QLineEdit::textEdited, &pause_, qOverload<>(&QTimer::start));
  connect(input_, &QLineEdit::returnPressed, this, &ScanShipWindow::scanEnded);
  input_->setFocus();
}

void ScanShipWindow::scanEnded() {
  pause_.stop();
  const QString scanned = input_->text();
  input_->clear();
  if (scanned.trimmed().isEmpty()) return;
  const ScanAnswer answer = session_.take(scanned);
  QPalette palette = prompt_->palette();
  palette.setColor(QPalette::WindowText, answer.kind == ScanAnswer::Problem ? Qt::red
                                         : answer.kind == ScanAnswer::Shipped ? Qt::darkGreen
                                                                               : Qt::black);
  prompt_->setPalette(palette);
  prompt_->setText(answer.kind == ScanAnswer::Shipped ? answer.text + QStringLiteral("。请扫描下一个订单号")
                                                      : answer.text);
  if (answer.kind == ScanAnswer::Shipped) {
    const ScanShipped& s = session_.shipped().back();
    shipped_->insertTopLevelItem(0, new QTreeWidgetItem(QStringList{s.orderNumber, s.courier, s.number}));
  }
  if (answer.kind == ScanAnswer::Problem) alarm_();
  emit answered(answer);
}

}  // namespace desk
