#include "desk/orders/electronic_waybill_launcher.h"

#include <QMetaObject>

#include "desk/core/gbk.h"
#include "desk/orders/courier_list.h"
#include "desk/orders/electronic_waybill_window.h"
#include "desk/waybills/kuaidi100_label.h"
#include "desk/waybills/print_font.h"
#include "desk/waybills/waybill_printing.h"

namespace desk {

void openElectronicWaybills(const LabelOpening& o, const DeskConfig& config, PrintDialogs* dialogs,
                            LabelProvider* provider, const QString& courierListPath) {
  LabelJobSetup setup;
  setup.settings = LabelSettings::from(config);
  setup.sender = SenderProfile::from(config);
  setup.font = waybillFont(fromGbk(config.printFont()));
  setup.courier = o.courier;
  setup.marks = o.marks;
  setup.paper = fromGbk(config.setting("LABELPAPER")).contains(QStringLiteral("100")) ? LabelPaper::Mm100x150
                                                                                      : LabelPaper::Mm76x130;
  Kuaidi100LabelProvider kuaidi100(setup.settings);
  StandardPrintDialogs standard;
  const QString list = courierListPath.isEmpty() ? desk::courierListPath() : courierListPath;
  ElectronicWaybillWindow window({o.store, o.channel, provider ? *provider : kuaidi100, dialogs ? *dialogs : standard,
                                  o.boxes, loadCourierList(list)},
                                 o.keys, setup, o.parent);
  // A posted call, not a timer: the opening may itself run in a timer.
  if (o.fetchAtOnce) QMetaObject::invokeMethod(&window, &ElectronicWaybillWindow::fetch, Qt::QueuedConnection);
  window.exec();
}

}  // namespace desk
