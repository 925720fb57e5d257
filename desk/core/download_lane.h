#pragma once
// The desk's downloads (order lists, goods, the backlog) and the list work
// that must stay behind them, on a thread of their own, one task at a time
// in the order posted: a web server that is slow or never answers holds up
// no pop-up, chat line or roster from the hub.
#include <functional>
#include <memory>

namespace proto::detail {
class SerialExecutor;
}

namespace desk {

class DownloadLane {
 public:
  DownloadLane();
  ~DownloadLane();
  DownloadLane(const DownloadLane&) = delete;
  DownloadLane& operator=(const DownloadLane&) = delete;

  // False once stopped (the task is dropped).
  bool post(std::function<void()> task);
  // Drops what waits and waits for a running task to return: the GUI
  // executor must be shut down first, so a task waiting for the GUI
  // thread returns.
  void stop();

 private:
  std::shared_ptr<proto::detail::SerialExecutor> executor_;
};

}  // namespace desk
