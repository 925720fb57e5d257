#pragma once
// The "出货单" button's flow: the save dialog and the busy cursor around
// writeDeliveryNote.
#include <QString>
#include <optional>
#include <vector>

#include "desk/core/desk_config.h"
#include "desk/orders/delivery_note.h"
#include "desk/orders/delivery_note_batch.h"
#include "desk/orders/goods_source.h"
#include "desk/orders/spreadsheet_engine.h"

class QWidget;

namespace desk {

class MessageBoxes;

// The shop's name, address and phone as config.ini holds them now
// (company, address1, phone1).
struct DeliveryNoteShop {
  QString name, address, phone;
  static DeliveryNoteShop from(const DeskConfig& config);
  void fill(DeliveryNote& note) const;
};

struct DeliveryNoteSetup {
  QString templatePath = deliveryNoteTemplatePath();
  SpreadsheetEngineFactory makeEngine;  // empty: LibreOffice Calc with its defaults
  std::optional<DeliveryNoteShop> shop;  // none: config.ini beside the program, read at each export
};

// What became of one note.
struct DeliveryNoteSaved {
  enum Outcome { Cancelled, Saved, Failed } outcome = Cancelled;
  QString path;
};

// Save dialog ("EXCEL文件 (*.xls)", suffix .xls, the proposed name), then the
// note under a busy cursor. The dialog opens in `lastFolder`, else the
// documents folder, else home; a saved note's folder goes back into
// `lastFolder` (agents save a day's notes into one folder). Cancel does
// nothing; the caller tells the agent what came of it. With no LibreOffice
// installed a box says so instead of the dialog (Cancelled). The shop's
// name, address and phone come from the setup.
DeliveryNoteSaved exportDeliveryNote(const DeliveryNote& note, QWidget* parent, QString& lastFolder,
                                     const DeliveryNoteSetup& setup = {});

// "批量出货单": a folder dialog (opening as above), then every order's note
// saved there (DeliveryNoteBatch) under a progress dialog whose "取消" stops
// before the next note. The desk stays usable meanwhile. Notes that could
// not be saved are named in one message, as is a refused goods request.
void exportDeliveryNotes(std::vector<BatchNoteOrder> orders, QWidget* parent, QString& lastFolder,
                         GoodsSource& goods, MessageBoxes& boxes, const DeliveryNoteSetup& setup = {});

}  // namespace desk
