#pragma once
// Runs work on the GUI thread for another thread and waits until it is done
// (the dispatcher's rule: every window change on the GUI thread, in order).
// Unlike a blocking queued call it can be shut down: at exit the GUI thread
// calls shutDown() before it closes the link, so a delivery thread waiting
// here returns instead of the two threads waiting for each other.
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

namespace desk {

class GuiExecutor {
 public:
  // `context` lives on the GUI thread; work runs in its event loop.
  explicit GuiExecutor(QObject* context);
  ~GuiExecutor();
  GuiExecutor(const GuiExecutor&) = delete;
  GuiExecutor& operator=(const GuiExecutor&) = delete;

  // Runs `work` on the GUI thread (at once when called there) and returns
  // true when it ran; false once shut down (it then does not run). `work`
  // is kept by value: it must not refer to the caller's stack.
  bool run(std::function<void()> work);
  // Later and pending run() calls return false without running.
  void shutDown();

 private:
  struct State;
  QPointer<QObject> context_;
  std::shared_ptr<State> state_;
};

}  // namespace desk
