#include "desk/orders/shipping_sheet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <QStringDecoder>

#include "desk/core/gbk.h"
#include "desk/orders/courier_guess.h"
#include "desk/orders/order_shipment.h"
#include "protocol/order_rows.h"

namespace desk {

using F = proto::OrderField;

QString sheetText(const QByteArray& bytes) {
  if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.mid(3));
  return fromGbk(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

namespace {

// One CSV record from `text` at `pos` (RFC 4180 quoting, CR LF or LF).
QStringList record(const QString& text, qsizetype& pos) {
  QStringList fields;
  QString field;
  bool quoted = false;
  while (pos < text.size()) {
    const QChar c = text[pos++];
    if (quoted) {
      if (c == u'"' && pos < text.size() && text[pos] == u'"') {
        field += u'"';
        ++pos;
      } else if (c == u'"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == u'"') {
      quoted = true;
    } else if (c == u',' || c == u'\t') {
      fields << field;
      field.clear();
    } else if (c == u'\n' || c == u'\r') {
      if (c == u'\r' && pos < text.size() && text[pos] == u'\n') ++pos;
      break;
    } else {
      field += c;
    }
  }
  fields << field;
  return fields;
}

enum Column { kOrder, kCourier, kNumber };

// Which column a heading names, -1 for none.
int headingColumn(const QString& heading) {
  const QString h = heading.trimmed();
  if (h.contains(u"订单")) return kOrder;
  if (h.contains(u"单号") || h.contains(u"运单")) return kNumber;
  if (h.contains(u"快递") || h.contains(u"物流") || h.contains(u"承运")) return kCourier;
  return -1;
}

}  // namespace

std::vector<SheetRow> readShippingSheet(const QByteArray& bytes) {
  const QString text = sheetText(bytes);
  std::vector<SheetRow> rows;
  int place[3] = {0, 1, 2};
  qsizetype pos = 0;
  int line = 0;
  bool first = true;
  while (pos < text.size()) {
    const QStringList fields = record(text, pos);
    ++line;
    if (fields.size() == 1 && fields[0].trimmed().isEmpty()) continue;
    if (first) {
      first = false;
      int found[3] = {-1, -1, -1};
      for (qsizetype i = 0; i < fields.size(); ++i)
        if (int c = headingColumn(fields[i]); c >= 0 && found[c] < 0) found[c] = static_cast<int>(i);
      if (found[kOrder] >= 0 || found[kNumber] >= 0) {
        for (int c = 0; c < 3; ++c) place[c] = found[c];
        continue;
      }
    }
    auto at = [&](int c) { return place[c] >= 0 ? fields.value(place[c]).trimmed() : QString(); };
    // Spreadsheets write long numbers as ="..." to keep their digits (the
    // quotes are gone by now).
    auto plain = [](QString v) {
      if (v.startsWith(u'=')) v = v.mid(1);
      if (v.size() >= 2 && v.startsWith(u'"') && v.endsWith(u'"')) v = v.mid(1, v.size() - 2);
      return v.trimmed();
    };
    rows.push_back({line, plain(at(kOrder)), plain(at(kCourier)), plain(at(kNumber))});
  }
  return rows;
}

QByteArray shippingSheetBytes(const QString& path, QString* error, const QString& soffice) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix != u"xls" && suffix != u"xlsx") {
    QFile f(path);
    if (f.open(QIODevice::ReadOnly)) return f.readAll();
    if (error) *error = QStringLiteral("无法读取文件：%1").arg(path);
    return {};
  }
  QTemporaryDir work;
  QProcess calc;
  // UTF-8 (76), comma and quote, the cells as shown: long numbers keep
  // their digits.
  calc.start(soffice, {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(work.filePath(QStringLiteral("profile"))).toString(),
                       QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--convert-to"),
                       QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1"), QStringLiteral("--outdir"),
                       work.path(), path});
  if (!calc.waitForFinished(120000)) calc.kill();
  QFile csv(QDir(work.path()).filePath(QFileInfo(path).completeBaseName() + QStringLiteral(".csv")));
  if (calc.exitStatus() != QProcess::NormalExit || !csv.open(QIODevice::ReadOnly)) {
    if (error) *error = QStringLiteral("无法读取表格（需要 LibreOffice Calc）：%1").arg(path);
    return {};
  }
  return QByteArray("\xEF\xBB\xBF") + csv.readAll();
}

std::vector<SheetPlan> planShipments(const std::vector<SheetRow>& rows, const OrderStore& store) {
  std::vector<SheetPlan> plans;
  QHash<QString, int> numberUses;
  for (const SheetRow& r : rows)
    if (!r.number.isEmpty()) ++numberUses[r.number];
  for (const SheetRow& r : rows) {
    SheetPlan p{r};
    p.courier = r.courier.isEmpty() ? courierOfNumber(r.number) : knownCourierName(r.courier);
    p.key = orderBySn(store, r.orderNumber);
    const std::optional<DeskOrder> order = p.key ? store.find(*p.key) : std::nullopt;
    if (r.orderNumber.isEmpty() || r.number.isEmpty()) {
      p.action = SheetPlan::Incomplete;
      p.text = QStringLiteral("缺少订单号或快递单号");
    } else if (!order) {
      p.action = SheetPlan::UnknownOrder;
      p.text = QStringLiteral("没有这个订单（不在列表中）");
    } else if (numberUses.value(r.number) > 1) {
      p.action = SheetPlan::NumberTwice;
      p.text = QStringLiteral("单号在表中出现 %1 次，不发货").arg(numberUses.value(r.number));
    } else if (p.courier.isEmpty()) {
      p.action = SheetPlan::UnknownCourier;
      p.text = QStringLiteral("快递公司“%1”不认识").arg(r.courier);
    } else if (shippedAs(*order, p.courier, r.number)) {
      p.action = SheetPlan::AlreadyShipped;
      p.text = QStringLiteral("已用这个单号发货，跳过");
    } else if (const std::optional<QString> blocker = shipBlocker(*order)) {
      const bool cancelled = !blocker->startsWith(u"已发货") && *blocker != QStringLiteral("订单已发货") &&
                             *blocker != QStringLiteral("订单已签收");
      p.action = cancelled ? SheetPlan::Cancelled : SheetPlan::AlreadyShipped;
      p.text = *blocker + QStringLiteral("，不发货");
    } else {
      p.action = SheetPlan::Ship;
      p.text = QStringLiteral("发货：%1 %2").arg(p.courier, r.number);
    }
    plans.push_back(std::move(p));
  }
  return plans;
}

void shipPlanned(std::vector<SheetPlan>& plans, OrderStore& store, HubChannel& channel) {
  for (SheetPlan& p : plans) {
    if (p.action != SheetPlan::Ship) {
      p.result = p.text;
      continue;
    }
    p.result = shipOrder(store, *p.key, channel, p.courier, p.row.number) ? QStringLiteral("已发货")
                                                                           : QStringLiteral("通讯失败，未发货");
  }
}

}  // namespace desk
