#include "desk/waybills/waybill_form.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "desk/core/utf8_text.h"
#include "desk/waybills/print_font.h"
#include "desk/waybills/waybill_buttons.h"

namespace desk {

WaybillForm::WaybillForm(Courier courier, const WaybillInputs& inputs, PrintDialogs& dialogs,
                         QWidget* parent)
    : QDialog(parent), design_(formDesign(courier)), dialogs_(dialogs) {
  setWindowTitle(utf8(design_.caption));
  setModal(true);
  build();
  resize(design_.width, design_.height);
  fill(inputs);
  // From now on the numerals follow the amount as the agent types it.
  for (const FormField& f : design_.fields)
    if (f.first == FirstValue::CodAmount)
      connect(field(utf8(f.name)), &QLineEdit::textChanged, this, &WaybillForm::refillNumerals);
}

void WaybillForm::build() {
  auto* senderBox = new QGroupBox(QStringLiteral("寄件方"), this);
  auto* recipientBox = new QGroupBox(QStringLiteral("收件方"), this);
  auto* extraBox = new QGroupBox(utf8(design_.extraTitle), this);
  auto* senderForm = new QFormLayout(senderBox);
  auto* recipientForm = new QFormLayout(recipientBox);
  auto* extraRow = new QHBoxLayout(extraBox);
  // The forms keep their designed sizes; default spacing would outgrow them.
  for (QLayout* l : {static_cast<QLayout*>(senderForm), static_cast<QLayout*>(recipientForm),
                     static_cast<QLayout*>(extraRow)}) {
    l->setContentsMargins(8, 4, 8, 4);
    l->setSpacing(4);
  }

  for (const FormField& f : design_.fields) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(utf8(f.name));
    // Enter goes on to the next field, as agents type through a form.
    connect(edit, &QLineEdit::returnPressed, this, [this] { focusNextChild(); });
    auto* label = new QLabel(utf8(f.label), this);
    label->setBuddy(edit);
    switch (f.group) {
      case FieldGroup::Sender: senderForm->addRow(label, edit); break;
      case FieldGroup::Recipient: recipientForm->addRow(label, edit); break;
      case FieldGroup::Extra:
        if (f.compact) {
          edit->setMaximumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 12);
          extraRow->addWidget(edit);
          extraRow->addWidget(label);
        } else {
          extraRow->addWidget(label);
          extraRow->addWidget(edit, 1);
        }
        break;
    }
  }

  QBoxLayout* buttons = waybillButtons(this, QBoxLayout::TopToBottom, [this] { print(); }, [this] { preview(); });

  auto* groups = new QHBoxLayout;
  groups->addWidget(senderBox, 1);
  groups->addWidget(recipientBox, 1);
  auto* left = new QVBoxLayout;
  left->addLayout(groups);
  left->addWidget(extraBox);
  auto* main = new QHBoxLayout(this);
  main->setContentsMargins(8, 6, 8, 6);
  main->addLayout(left, 1);
  main->addLayout(buttons);
}

void WaybillForm::fill(const WaybillInputs& inputs) {
  printFont_ = waybillFont(inputs.printFont);
  marks_ = inputs.marks;
  orderNumber_ = inputs.order.orderNumber;
  const FieldValues values = firstFieldValues(design_, inputs);
  for (const FormField& f : design_.fields) field(utf8(f.name))->setText(values.value(utf8(f.name)));
}

void WaybillForm::refillNumerals() {
  QString amount;
  for (const FormField& f : design_.fields)
    if (f.first == FirstValue::CodAmount) amount = fieldText(utf8(f.name));
  const FieldValues numerals = numeralValues(design_, amount);
  for (auto it = numerals.cbegin(); it != numerals.cend(); ++it) field(it.key())->setText(it.value());
}

QLineEdit* WaybillForm::field(QStringView name) const {
  return findChild<QLineEdit*>(name.toString());
}

QString WaybillForm::fieldText(QStringView name) const {
  const QLineEdit* edit = field(name);
  return edit ? edit->text() : QString();
}

FieldValues WaybillForm::fieldValues() const {
  FieldValues values;
  for (const FormField& f : design_.fields) {
    const QString name = utf8(f.name);
    values.insert(name, fieldText(name));
  }
  return values;
}

void WaybillForm::print() {
  if (printWaybill(waybillLayout(design_.courier), {fieldValues()}, printFont_, dialogs_, this) && marks_)
    marks_->mark({orderNumber_});
  if (design_.closesAfterPrint) accept();
}

void WaybillForm::preview() {
  previewWaybill(waybillLayout(design_.courier), {fieldValues()}, printFont_, dialogs_, this);
}

}  // namespace desk
