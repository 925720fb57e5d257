#include "desk/orders/electronic_waybill_window.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "desk/core/message_boxes.h"
#include "desk/waybills/waybill_printing.h"

namespace desk {

namespace {

QPushButton* button(QWidget* parent, const char* name, const QString& caption) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(QString::fromUtf8(name));
  b->setAutoDefault(false);
  return b;
}

enum Column { kOrderColumn, kCourierColumn, kNumberColumn, kResultColumn };

}  // namespace

ElectronicWaybillWindow::ElectronicWaybillWindow(ElectronicWaybillParts parts, std::vector<OrderKey> keys,
                                                 LabelJobSetup setup, QWidget* parent)
    : QDialog(parent), parts_(std::move(parts)), keys_(std::move(keys)), setup_(std::move(setup)) {
  setWindowTitle(QStringLiteral("电子面单"));
  setModal(true);
  resize(640, 420);
  courier_ = new QComboBox(this);
  courier_->setObjectName(QStringLiteral("组合框_快递公司"));
  courier_->addItem(QStringLiteral("按订单的配送方式"), QString());
  for (const QString& c : parts_.couriers) courier_->addItem(c, c);
  courier_->setCurrentIndex(std::max(0, courier_->findData(setup_.courier)));
  paper_ = new QComboBox(this);
  paper_->setObjectName(QStringLiteral("组合框_纸张"));
  for (LabelPaper p : {LabelPaper::Mm76x130, LabelPaper::Mm100x150})
    paper_->addItem(labelPaperName(p), static_cast<int>(p));
  paper_->setCurrentIndex(setup_.paper == LabelPaper::Mm100x150 ? 1 : 0);
  fetch_ = button(this, "按钮_取号", QStringLiteral("取号"));
  cancel_ = button(this, "按钮_取消", QStringLiteral("取消"));
  cancel_->setEnabled(false);
  bar_ = new QProgressBar(this);
  bar_->setObjectName(QStringLiteral("进度条"));
  bar_->setRange(0, 1);
  bar_->setValue(0);
  summary_ = new QLabel(QStringLiteral("共 %1 单").arg(keys_.size()), this);
  summary_->setObjectName(QStringLiteral("标签_结果"));
  results_ = new QTreeWidget(this);
  results_->setObjectName(QStringLiteral("超级列表框_结果"));
  results_->setRootIsDecorated(false);
  results_->setHeaderLabels({QStringLiteral("订单编号"), QStringLiteral("快递公司"), QStringLiteral("面单号"),
                             QStringLiteral("结果")});
  results_->header()->setStretchLastSection(true);
  for (auto [c, w] : {std::pair{kOrderColumn, 120}, std::pair{kCourierColumn, 80}, std::pair{kNumberColumn, 130}})
    results_->setColumnWidth(c, w);
  print_ = button(this, "按钮_打印发货", QStringLiteral("打印并发货"));
  reprint_ = button(this, "按钮_重打", QStringLiteral("重打"));
  void_ = button(this, "按钮_取消面单", QStringLiteral("取消面单"));
  QPushButton* exit = button(this, "按钮_退出", QStringLiteral("退出"));
  print_->setEnabled(false);

  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("快递公司"), this));
  top->addWidget(courier_, 1);
  top->addWidget(new QLabel(QStringLiteral("纸张"), this));
  top->addWidget(paper_);
  top->addWidget(fetch_);
  auto* progress = new QHBoxLayout;
  progress->addWidget(bar_, 1);
  progress->addWidget(cancel_);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(summary_, 1);
  for (QPushButton* b : {print_, reprint_, void_, exit}) bottom->addWidget(b);
  auto* main = new QVBoxLayout(this);
  main->addLayout(top);
  main->addLayout(progress);
  main->addWidget(results_, 1);
  main->addLayout(bottom);

  connect(fetch_, &QPushButton::clicked, this, &ElectronicWaybillWindow::fetch);
  connect(cancel_, &QPushButton::clicked, this, &ElectronicWaybillWindow::cancelFetch);
  connect(print_, &QPushButton::clicked, this, &ElectronicWaybillWindow::printAndShip);
  connect(reprint_, &QPushButton::clicked, this, &ElectronicWaybillWindow::reprintSelected);
  connect(void_, &QPushButton::clicked, this, &ElectronicWaybillWindow::cancelSelected);
  connect(exit, &QPushButton::clicked, this, &QDialog::accept);
}

LabelJobSetup ElectronicWaybillWindow::currentSetup() const {
  LabelJobSetup s = setup_;
  s.courier = courier_->currentData().toString();
  s.paper = static_cast<LabelPaper>(paper_->currentData().toInt());
  return s;
}

void ElectronicWaybillWindow::fetch() {
  job_ = std::make_unique<ElectronicWaybillJob>(parts_.store, parts_.channel, parts_.provider, keys_, currentSetup());
  connect(job_.get(), &ElectronicWaybillJob::progress, this, [this](int done, int total) {
    bar_->setRange(0, std::max(total, 1));
    bar_->setValue(done);
    showResults();
  });
  connect(job_.get(), &ElectronicWaybillJob::numbersDone, this, [this] {
    fetch_->setEnabled(true);
    cancel_->setEnabled(false);
    courier_->setEnabled(true);
    paper_->setEnabled(true);
    showResults();
    emit numbersDone();
  });
  fetch_->setEnabled(false);
  courier_->setEnabled(false);
  paper_->setEnabled(false);
  cancel_->setEnabled(true);
  job_->start();
}

void ElectronicWaybillWindow::cancelFetch() {
  if (job_) job_->cancel();
}

void ElectronicWaybillWindow::printAndShip() {
  if (!job_ || job_->running()) return;
  if (!job_->printAndShip(parts_.dialogs, this)) return;
  showResults();
}

int ElectronicWaybillWindow::selectedRow() const {
  QTreeWidgetItem* item = results_->currentItem();
  return item ? results_->indexOfTopLevelItem(item) : -1;
}

void ElectronicWaybillWindow::reprintSelected() {
  const int row = selectedRow();
  if (!job_ || row < 0) return;
  job_->reprint(static_cast<std::size_t>(row), parts_.dialogs, this, [this](const QString& problem) {
    if (!problem.isEmpty()) parts_.boxes.inform(this, problem);
    showResults();
  });
}

void ElectronicWaybillWindow::cancelSelected() {
  const int row = selectedRow();
  if (!job_ || row < 0) return;
  job_->voidWaybill(static_cast<std::size_t>(row), [this](const QString& problem) {
    if (!problem.isEmpty()) parts_.boxes.inform(this, problem);
    showResults();
  });
}

void ElectronicWaybillWindow::showResults() {
  if (!job_) return;
  const std::vector<LabelJobResult>& rows = job_->results();
  const int current = selectedRow();
  results_->clear();
  int shipped = 0, numbers = 0, problems = 0;
  for (const LabelJobResult& r : rows) {
    QString result = r.problem;
    if (result.isEmpty()) result = r.shipped ? QStringLiteral("已打印，已发货") : r.number.isEmpty() ? QString()
                                                                                                  : QStringLiteral("已取号");
    auto* item = new QTreeWidgetItem(QStringList{r.orderNumber, r.courier, r.number, result});
    results_->addTopLevelItem(item);
    shipped += r.shipped ? 1 : 0;
    numbers += r.number.isEmpty() ? 0 : 1;
    problems += r.problem.isEmpty() ? 0 : 1;
  }
  if (current >= 0 && current < results_->topLevelItemCount()) results_->setCurrentItem(results_->topLevelItem(current));
  summary_->setText(QStringLiteral("共 %1 单：已取号 %2，已发货 %3，未办 %4")
                        .arg(rows.size()).arg(numbers).arg(shipped).arg(problems));
  print_->setEnabled(!job_->running() && !job_->labels().empty());
}

}  // namespace desk
