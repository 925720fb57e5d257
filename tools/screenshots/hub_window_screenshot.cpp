// Not a test: puts the running console on the display with some log lines
// and two desks in the roster and saves it as a PNG, to be looked at.
//   xvfb-run -a hub_window_screenshot out.png   (needs OD_TEST_MYSQL_*)
#include <cstdio>

#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QTest>

#include "tests/support/running_hub.h"
#include "tests/support/gbk_text.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: hub_window_screenshot OUT.png\n");
    return 2;
  }
  hubwindowtest::RunningHub h;
  if (!h.start()) return 1;
  auto manager = h.desk(testsupport::gbk("张经理"));
  auto agent = h.desk(testsupport::gbk("客服小李"));
  auto gone = h.desk("wangfang");
  if (!manager || !agent || !gone) return 1;
  gone->close();
  h.notice("neworder|2012010309051");
  h.notice("neworder|2012010309052");
  QTest::qWait(1500);
  hub::HubWindow& w = h.window();
  QPixmap shot = w.screen()->grabWindow(w.winId());
  if (!shot.save(QString::fromLocal8Bit(argv[1]))) return 1;
  std::printf("%s: %dx%d\n", argv[1], shot.width(), shot.height());
  return 0;
}
