#pragma once
// The spreadsheet automation the delivery note needs, one call per step.
// Every step reports whether it worked; the caller skips a failed step and
// tries the next, so an engine must stay usable after any failure.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace desk {

class SpreadsheetEngine {
 public:
  virtual ~SpreadsheetEngine() = default;

  // Starts the spreadsheet program, invisible.
  virtual bool start() = 0;
  // An empty workbook becomes the current one, its first sheet current.
  virtual bool newWorkbook() = 0;
  // Opens `path` read-only; on success it becomes the current workbook and
  // its first sheet the current sheet. On failure the current one stays.
  virtual bool openWorkbook(const QString& path) = 0;
  // Enters `text` into `cell` ("B2") of the current sheet the way a user
  // types it: a text that reads as a number becomes a number.
  virtual bool setCellAsTyped(const QString& cell, const QString& text) = 0;
  // Puts `rows` into the current sheet from `topLeft` ("A1") right and
  // down, each as a text (never read as a number: "0208" keeps its zero),
  // except in `numberColumns` (offsets from `topLeft`'s column), where a
  // plain number becomes a number shown with two decimals.
  virtual bool setTexts(const QString& topLeft, const QList<QStringList>& rows, const QList<int>& numberColumns) = 0;
  // Names the current sheet.
  virtual bool nameSheet(const QString& name) = 0;
  // Places the picture at `imagePath` with its top-left at `cell`'s, the
  // size given, over the current sheet (embedded when saved). An engine
  // without pictures says false and the note goes without.
  virtual bool placeImage(const QString& cell, const QString& imagePath, double widthMm, double heightMm) {
    (void)cell, (void)imagePath, (void)widthMm, (void)heightMm;
    return false;
  }
  // Saves the current workbook as an Excel 97-2003 file (.xls) at `path`,
  // replacing a file already there. Opening read-only keeps the opened file
  // from being written unless `path` names it.
  virtual bool saveAs(const QString& path) = 0;
  // Closes the current workbook; the one opened before it (if any) becomes
  // current again. A batch closes each note once saved.
  virtual bool closeWorkbook() = 0;
  // Closes every workbook and ends the spreadsheet program; safe to call
  // after any failure and more than once.
  virtual void quit() = 0;
};

using SpreadsheetEngineFactory = std::function<std::unique_ptr<SpreadsheetEngine>()>;

}  // namespace desk
