#pragma once
// The electronic-waybill service as the desk speaks to it: what a request
// holds, what comes back, and the provider interface the label windows use.
// Kuaidi100LabelProvider (kuaidi100_label.h) is the first provider.
#include <QString>
#include <functional>

#include "desk/core/desk_config.h"

namespace desk {

// One side of the parcel, as the label prints it.
struct LabelParty {
  QString name;
  QString mobile;
  QString tel;
  QString printAddr;  // the whole address on one line
  QString company;
};

// The shop's account with one courier (config.ini, per courier code).
struct LabelAccount {
  QString partnerId;
  QString partnerKey;
  QString net;  // the courier's branch, where it asks for one
  bool configured() const { return !partnerId.isEmpty(); }
};

struct LabelRequest {
  QString kuaidicom;  // the courier's code (CourierCodeTable)
  LabelAccount account;
  LabelParty recMan;
  LabelParty sendMan;
  QString cargo;
  int count = 1;
  QString weight;
  QString payType = QStringLiteral("SHIPPER");
  QString expType = QStringLiteral("标准快递");
  QString remark;
  QString collection;  // cash on delivery, empty for an order already paid
  QString orderId;     // the order's number: one waybill per order, however often asked
  bool reorder = false;
  QString kuaidinum;   // reprint and cancel: the waybill's number
};

struct LabelAnswer {
  enum class Outcome { Ok, Refused, TimedOut, HttpError, BadReply, NotConfigured, Cancelled };
  Outcome outcome = Outcome::BadReply;
  int code = 0;      // the service's code (200, 30001...), or the HTTP status
  QString message;   // the service's own words
  QString kuaidinum;
  QString bulkpen;   // 大头笔: the sorting text printed large
  QString orgCode;
  QString destCode;
  QString pkgCode;

  bool ok() const { return outcome == Outcome::Ok; }
  // What the clerk is told when it is not ok.
  QString clerkText() const;
};

enum class LabelMethod { Order, PrintOld, Cancel };

// The service's address and the shop's key and secret (LABELURL, LABELKEY,
// LABELSECRET) and the per-courier accounts (LABELID_<code>,
// LABELPASS_<code>, LABELNET_<code>), read now.
struct LabelSettings {
  QString url;
  QString key;
  QString secret;
  DeskConfig config;

  static LabelSettings from(const DeskConfig& config);
  bool configured() const { return !url.isEmpty() && !key.isEmpty() && !secret.isEmpty(); }
  LabelAccount account(const QString& courierCode) const;
};

class LabelProvider {
 public:
  virtual ~LabelProvider() = default;
  // Asynchronous: `done` runs once on the calling thread, also for a
  // failure or abort().
  virtual void call(LabelMethod method, const LabelRequest& request, std::function<void(LabelAnswer)> done) = 0;
  // Ends every request in flight; their `done` get Cancelled.
  virtual void abort() = 0;
};

}  // namespace desk
