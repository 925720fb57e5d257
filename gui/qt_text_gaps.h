#pragma once
// What Qt's zh_CN catalogue and the system locale leave in English in the
// widgets both programs use, filled in: the file dialogs' "Folder" and
// "File" types (their Qt 6 context has no entry), their sizes and dates
// (formatted with the system locale, "C" on many machines), and message
// boxes too narrow for their own title ("操… 示").
#include <QObject>
#include <QTranslator>

namespace gui {

// The few texts, by context and source text.
class QtTextGaps final : public QTranslator {
 public:
  using QTranslator::QTranslator;
  QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                    int n = -1) const override;
  bool isEmpty() const override { return false; }
};

// An application-wide filter: each widget-based file dialog shows sizes and
// dates in the default locale, each message box is at least as wide as its
// title needs.
class ChineseDialogs final : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace gui
