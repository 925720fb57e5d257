// Not a test: draws the four forms and one printed page into a folder, to
// look at them (scripts/screenshots runs it into docs/screenshots/waybills/).
#include <QApplication>
#include <QDir>
#include <QTimer>

#include "desk/waybills/waybill_form.h"
#include "tests/desk/waybills/pdf_capture.h"

using namespace desk;

namespace {

WaybillInputs sample() {
  WaybillInputs in;
  in.order = {QString::fromUtf8("李四"), QStringLiteral("lisi2011"),
              QString::fromUtf8("天河区体育西路488号天河城大厦B座2301室"),
              QStringLiteral("13912345678"), QStringLiteral("020-87654321"),
              QString::fromUtf8("广东"), QStringLiteral("510620"), QStringLiteral("123.5"),
              QStringLiteral("货到付款")};
  in.sender = {QString::fromUtf8("张三"), QString::fromUtf8("好物小店"),
               QString::fromUtf8("广州市白云区机场路1号"), QStringLiteral("020-12345678"),
               QStringLiteral("13800138000"), QStringLiteral("020")};
  in.today = QDate(2011, 12, 23);
  return in;
}

void grab(QWidget& form, const QDir& out, const char* file) {
  form.show();
  QApplication::processEvents();
  form.grab().save(out.filePath(QString::fromUtf8(file)));
  form.hide();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
  testing::PdfPrintDialogs dialogs(out.filePath(QStringLiteral("waybill-lht.pdf")), true);
  const WaybillInputs in = sample();
  {
    WaybillForm f(Courier::Ht, in, dialogs);
    grab(f, out, "waybill-ht.png");
  }
  {
    WaybillForm f(Courier::Lht, in, dialogs);
    grab(f, out, "waybill-lht.png");
    f.print();
  }
  {
    WaybillForm f(Courier::Ems, in, dialogs);
    grab(f, out, "waybill-ems.png");
  }
  {
    WaybillForm f(Courier::Sf, in, dialogs);
    grab(f, out, "waybill-sf.png");
  }
  {
    // The real preview dialog over the 汇通快运 form.
    StandardPrintDialogs standard;
    WaybillForm f(Courier::Ht, in, standard);
    f.show();
    QTimer::singleShot(1500, [&] {
      if (QWidget* preview = QApplication::activeModalWidget()) {
        preview->grab().save(out.filePath(QStringLiteral("waybill-ht-preview.png")));
        preview->close();
      }
    });
    f.preview();
  }
  return 0;
}
