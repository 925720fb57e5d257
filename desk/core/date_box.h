#pragma once
// A date box whose part (year, month, day) under a click, or the first one
// when it gets the focus by the keyboard, is selected, so what the agent
// types replaces it: a plain QDateEdit takes a typed year or month only once
// that part was selected by hand, and drops the digits otherwise.
#include <QDateEdit>

namespace desk {

class DateBox final : public QDateEdit {
 public:
  explicit DateBox(const QDate& date, QWidget* parent = nullptr);

 protected:
  void focusInEvent(QFocusEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The part of the text at `position`: the number of separators before it.
  void selectPartAt(int position);
};

}  // namespace desk
