#pragma once
// Every message the desk shows the agent is a box titled "操作提示". Windows
// take this seam so tests answer boxes without a real modal wait.
#include <QString>

class QWidget;

namespace desk {

inline const QString kMessageTitle = QStringLiteral("操作提示");
// The hub link refused a request.
inline const QString kCommFailedText = QStringLiteral("通讯失败");

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  // Information icon, one OK button; returns when closed.
  virtual void inform(QWidget* parent, const QString& text) = 0;
  // OK and Cancel, no icon; true for OK.
  virtual bool confirm(QWidget* parent, const QString& text) = 0;
};

class QtMessageBoxes final : public MessageBoxes {
 public:
  void inform(QWidget* parent, const QString& text) override;
  bool confirm(QWidget* parent, const QString& text) override;
};

}  // namespace desk
