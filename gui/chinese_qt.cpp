#include "gui/chinese_qt.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "gui/qt_text_gaps.h"

namespace gui {

bool useChineseQtTexts(const QString& dir) {
  const QLocale chinese(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
  auto* translator = new QTranslator(QCoreApplication::instance());
  // "qt" is the catalogue that pulls in qtbase, qtmultimedia and the rest.
  if (!translator->load(chinese, QStringLiteral("qt"), QStringLiteral("_"),
                        dir.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : dir)) {
    delete translator;
    return false;
  }
  QCoreApplication::installTranslator(translator);
  // Installed last, asked first: answers only the few texts the catalogue lacks.
  QCoreApplication::installTranslator(new QtTextGaps(QCoreApplication::instance()));
  QCoreApplication::instance()->installEventFilter(new ChineseDialogs(QCoreApplication::instance()));
  QLocale::setDefault(chinese);
  return true;
}

}  // namespace gui
