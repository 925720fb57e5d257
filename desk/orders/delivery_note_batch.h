#pragma once
// "批量出货单" without its dialogs: for each order in turn its goods are
// fetched, its note is saved into one folder under the name the single
// export proposes, and progress is reported; a cancel stops before the next
// note. GUI thread.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <vector>

#include "desk/orders/delivery_note.h"
#include "desk/orders/delivery_note_writer.h"
#include "desk/orders/goods_source.h"

namespace desk {

struct BatchNoteOrder {
  QString orderId;    // order_id, for the goods request
  DeliveryNote note;  // everything but the goods
};

// "<name>.xls" in `folder`, or the first of "<name> (2).xls", "<name>
// (3).xls", ... that is not there yet.
QString freeNotePath(const QString& folder, const QString& name);

class DeliveryNoteBatch final : public QObject {
  Q_OBJECT
 public:
  DeliveryNoteBatch(std::vector<BatchNoteOrder> orders, QString folder, GoodsSource& goods,
                    DeliveryNoteWriter& writer, QObject* parent = nullptr);

  void start();
  // Stops before the next note; the notes saved stay.
  void cancel();

  int total() const { return static_cast<int>(orders_.size()); }
  const QStringList& saved() const { return saved_; }    // paths, in order
  const QStringList& failed() const { return failed_; }  // order numbers
  // The link refused a request or lost the connection: the batch stopped.
  bool linkRefused() const { return linkRefused_; }
  bool isFinished() const { return finished_; }

 signals:
  // After each order, saved or not.
  void progressed(int done, int total);
  void finished();

 private:
  void next();
  void takeGoods(std::optional<std::vector<GoodsListRow>> rows);
  void takeWritten(const QString& target, bool saved);
  void finish();

  std::vector<BatchNoteOrder> orders_;
  QString folder_;
  GoodsSource& goods_;
  DeliveryNoteWriter& writer_;
  std::size_t current_ = 0;
  bool writerBusy_ = false;  // a note handed to the writer has not reported
  bool cancelled_ = false;
  bool finished_ = false;
  bool linkRefused_ = false;
  QStringList saved_;
  QStringList failed_;
};

}  // namespace desk
