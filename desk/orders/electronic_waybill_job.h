#pragma once
// Electronic waybills for some of the store's orders: for each, the
// courier's number asked of the label service with the order's number as
// orderId (so asking again never makes a second waybill), then one print
// job of their labels, then each printed order shipped with its courier and
// number. A result per order: its number, or why not. No widgets: the
// window shows the progress and the results.
#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "desk/core/desk_services.h"
#include "desk/orderlist/order_store.h"
#include "desk/orderlist/printed_marks.h"
#include "desk/waybills/label_layout.h"
#include "desk/waybills/label_service.h"
#include "desk/waybills/sender_profile.h"

namespace desk {

class PrintDialogs;

// The courier a label is asked for: the one chosen, else the order's
// shipping method where it names a courier the tracking table knows
// (exactly, or as ECSHOP's shipping plugins spell it); empty when neither.
QString labelCourierFor(const DeskOrder& order, const QString& chosen);

struct LabelJobSetup {
  LabelSettings settings;
  SenderProfile sender;
  LabelPaper paper = LabelPaper::Mm76x130;
  QFont font;
  QString courier;  // empty: each order's own shipping method
  PrintedMarks* marks = nullptr;  // the printed orders marked; nullptr: not kept
};

struct LabelJobResult {
  OrderKey key = 0;
  QString orderNumber;
  QString courier;
  QString number;   // the waybill's number once it came
  QString bulkpen;
  QString pkgCode;
  QString problem;  // why there is no number, or why it was not shipped
  bool printed = false;
  bool shipped = false;
};

class ElectronicWaybillJob : public QObject {
  Q_OBJECT
 public:
  static constexpr int kInFlight = 4;

  ElectronicWaybillJob(OrderStore& store, HubChannel& channel, LabelProvider& provider,
                       std::vector<OrderKey> keys, LabelJobSetup setup, QObject* parent = nullptr);

  // Checks every order (courier, account, state) and asks for the numbers;
  // numbersDone() when every answer is in or cancel() stopped it.
  void start();
  void cancel();
  bool running() const { return running_; }

  // The labels of the orders with a number, one print job; each order
  // printed is shipped. False when nothing printed (no number, or the
  // dialog cancelled).
  bool printAndShip(PrintDialogs& dialogs, QWidget* parent);

  const std::vector<LabelJobResult>& results() const { return results_; }
  int withNumber() const;
  // What goes to the label service for one order (for tests).
  LabelRequest requestFor(const DeskOrder& order, const QString& courier) const;
  // The labels still to print: orders with a number, not shipped yet.
  std::vector<ElectronicLabel> labels() const;

  // "重打" (printOld) and "取消面单" (cancel) of result `index`'s waybill;
  // `done` gets the problem, empty when it went well. A cancelled waybill
  // leaves the order as the hub has it: the clerk ships it anew or undoes
  // it in the back office.
  void reprint(std::size_t index, PrintDialogs& dialogs, QWidget* parent, std::function<void(QString)> done);
  void voidWaybill(std::size_t index, std::function<void(QString)> done);

 signals:
  void progress(int done, int total);
  void numbersDone();

 private:
  void askNext();
  std::optional<ElectronicLabel> labelOf(const LabelJobResult& r) const;
  std::optional<LabelRequest> existingRequest(std::size_t index) const;
  void answered(std::size_t index, const LabelAnswer& answer);

  OrderStore& store_;
  HubChannel& channel_;
  LabelProvider& provider_;
  LabelJobSetup setup_;
  std::vector<LabelJobResult> results_;
  std::vector<std::size_t> toAsk_;  // indexes into results_, in order
  std::size_t next_ = 0;
  int inFlight_ = 0;
  int answeredCount_ = 0;
  bool running_ = false;
  bool cancelled_ = false;
};

}  // namespace desk
