#include "desk/orders/delivery_note_writer.h"

#include "desk/orders/spreadsheet_calc_engine.h"

namespace desk {

DeliveryNoteWriter::DeliveryNoteWriter(SpreadsheetEngineFactory makeEngine, QString templatePath, QObject* parent)
    : QObject(parent), makeEngine_(std::move(makeEngine)), templatePath_(std::move(templatePath)),
      worker_(new QObject) {
  thread_.setObjectName(QStringLiteral("delivery notes"));
  worker_->moveToThread(&thread_);
  thread_.start();
}

DeliveryNoteWriter::~DeliveryNoteWriter() {
  // Queued behind the notes still to go, which a cancelled writer skips.
  QMetaObject::invokeMethod(
      worker_,
      [this] {
        if (engine_) engine_->quit();
        engine_.reset();
      },
      Qt::BlockingQueuedConnection);
  thread_.quit();
  thread_.wait();
  delete worker_;
}

void DeliveryNoteWriter::write(const DeliveryNote& note, const QString& targetPath) {
  QMetaObject::invokeMethod(
      worker_, [this, note, targetPath] { emit written(targetPath, save(note, targetPath)); },
      Qt::QueuedConnection);
}

bool DeliveryNoteWriter::save(const DeliveryNote& note, const QString& targetPath) {
  if (cancelled_ || engineFailed_) return false;
  if (!engine_) {
    engine_ = makeEngine_ ? makeEngine_() : std::make_unique<CalcSpreadsheetEngine>();
    engineFailed_ = !engine_ || !engine_->start();
    if (engineFailed_) return false;
  }
  if (cancelled_) return false;
  return saveDeliveryNote(note, targetPath, *engine_, templatePath_);
}

}  // namespace desk
