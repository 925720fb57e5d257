#include "desk/core/gui_executor.h"

#include <QThread>
#include <condition_variable>
#include <mutex>

namespace desk {

struct GuiExecutor::State {
  std::mutex mutex;
  std::condition_variable changed;
  bool stopped = false;
};

namespace {
struct Call {
  bool done = false;
};
}  // namespace

GuiExecutor::GuiExecutor(QObject* context) : context_(context), state_(std::make_shared<State>()) {}

GuiExecutor::~GuiExecutor() { shutDown(); }

bool GuiExecutor::run(std::function<void()> work) {
  {
    std::lock_guard lock(state_->mutex);
    if (state_->stopped || !context_) return false;
  }
  if (QThread::currentThread() == context_->thread()) {
    work();
    return true;
  }
  auto call = std::make_shared<Call>();
  auto state = state_;
  const bool posted = QMetaObject::invokeMethod(
      context_.data(),
      [state, call, work = std::move(work)] {
        {
          std::lock_guard lock(state->mutex);
          if (state->stopped) return;
        }
        work();
        std::lock_guard lock(state->mutex);
        call->done = true;
        state->changed.notify_all();
      },
      Qt::QueuedConnection);
  if (!posted) return false;
  std::unique_lock lock(state_->mutex);
  state_->changed.wait(lock, [&] { return call->done || state_->stopped; });
  return call->done;
}

void GuiExecutor::shutDown() {
  std::lock_guard lock(state_->mutex);
  state_->stopped = true;
  state_->changed.notify_all();
}

}  // namespace desk
