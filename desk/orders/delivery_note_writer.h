#pragma once
// Saves delivery notes on a thread of its own, one after the other, with one
// spreadsheet program started at the first note and ended when the writer
// goes: a batch neither waits for a start per note nor blocks the desk.
#include <QObject>
#include <QString>
#include <QThread>
#include <atomic>
#include <memory>

#include "desk/orders/delivery_note.h"
#include "desk/orders/spreadsheet_engine.h"

namespace desk {

class DeliveryNoteWriter final : public QObject {
  Q_OBJECT
 public:
  // `makeEngine` runs on the writer's thread; empty: LibreOffice Calc.
  DeliveryNoteWriter(SpreadsheetEngineFactory makeEngine, QString templatePath, QObject* parent = nullptr);
  // Waits for the note being saved, then ends the spreadsheet program.
  ~DeliveryNoteWriter() override;
  DeliveryNoteWriter(const DeliveryNoteWriter&) = delete;
  DeliveryNoteWriter& operator=(const DeliveryNoteWriter&) = delete;

  // Queues the note; written() follows on this object's thread.
  void write(const DeliveryNote& note, const QString& targetPath);
  // A note whose saving has not begun is not saved (written() says false);
  // one being saved is finished, so no file is left half written.
  void cancel() { cancelled_ = true; }

 signals:
  void written(const QString& targetPath, bool saved);

 private:
  bool save(const DeliveryNote& note, const QString& targetPath);

  SpreadsheetEngineFactory makeEngine_;
  const QString templatePath_;
  std::atomic<bool> cancelled_ = false;
  QThread thread_;
  QObject* worker_;                        // lives on thread_
  std::unique_ptr<SpreadsheetEngine> engine_;  // used on thread_ only
  bool engineFailed_ = false;                  // thread_ only
};

}  // namespace desk
