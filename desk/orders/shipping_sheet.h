#pragma once
// "导入发货": the courier's sheet of order number, courier and tracking
// number (CSV, GBK or UTF-8 with its BOM), read into rows, each previewed
// with what shipping it will do, then shipped with a result per row.
#include <QByteArray>
#include <QString>
#include <vector>

#include "desk/core/desk_services.h"
#include "desk/orderlist/order_store.h"

namespace desk {

struct SheetRow {
  int line = 0;  // in the file, from 1
  QString orderNumber;
  QString courier;  // as the sheet writes it
  QString number;
};

// The rows of a sheet: a first row naming its columns ("订单号", "快递公司",
// "快递单号" and the like) places them, else they are in that order; empty
// lines are skipped; quoted fields may hold commas and quotes.
std::vector<SheetRow> readShippingSheet(const QByteArray& bytes);
// The text of a sheet's bytes: UTF-8 after its BOM, else GBK.
QString sheetText(const QByteArray& bytes);

// The sheet file's bytes as readShippingSheet takes them: a CSV or text
// file as it is; an .xls or .xlsx converted to CSV by LibreOffice Calc
// (headless, a profile of its own) with `soffice`. Empty with `error` set
// when it cannot be read.
QByteArray shippingSheetBytes(const QString& path, QString* error, const QString& soffice = QStringLiteral("soffice"));

struct SheetPlan {
  enum Action { Ship, AlreadyShipped, Cancelled, UnknownOrder, NumberTwice, UnknownCourier, Incomplete };
  SheetRow row;
  Action action = Incomplete;
  QString courier;  // as our list spells it
  std::optional<OrderKey> key;
  QString text;     // what the preview says
  QString result;   // after shipping
};

// What each row will do against the store's orders, without doing it.
std::vector<SheetPlan> planShipments(const std::vector<SheetRow>& rows, const OrderStore& store);
// Ships every "Ship" row; each row's result filled.
void shipPlanned(std::vector<SheetPlan>& plans, OrderStore& store, HubChannel& channel);

}  // namespace desk
