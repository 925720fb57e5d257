#pragma once
// Every message the desk shows the agent is a box titled "操作提示". Windows
// take this seam so tests answer boxes without a real modal wait.
#include <QPointer>
#include <QString>

class QMessageBox;
class QWidget;

namespace desk {

inline const QString kMessageTitle = QStringLiteral("操作提示");
// The hub link refused a request.
inline const QString kCommFailedText = QStringLiteral("通讯失败");
// A re-login could not reach the hub.
inline const QString kServerOfflineText = QStringLiteral("服务器不在线");

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  // Information icon, one OK button; returns when closed.
  virtual void inform(QWidget* parent, const QString& text) = 0;
  // OK and Cancel, no icon; true for OK.
  virtual bool confirm(QWidget* parent, const QString& text) = 0;
  // "服务器不在线" without waiting: returns at once, the box stays until the
  // agent or closeOfflineNotice() closes it. Shown again while it is open,
  // nothing happens: one at a time however long the hub stays away.
  virtual void showOfflineNotice(QWidget* parent) = 0;
  virtual void closeOfflineNotice() = 0;
};

class QtMessageBoxes final : public MessageBoxes {
 public:
  ~QtMessageBoxes() override;
  void inform(QWidget* parent, const QString& text) override;
  bool confirm(QWidget* parent, const QString& text) override;
  void showOfflineNotice(QWidget* parent) override;
  void closeOfflineNotice() override;

 private:
  QPointer<QMessageBox> offlineNotice_;
};

}  // namespace desk
