#include "desk/core/download_lane.h"

#include "protocol/serial_executor.h"

namespace desk {

DownloadLane::DownloadLane() : executor_(proto::detail::SerialExecutor::start()) {}

DownloadLane::~DownloadLane() { stop(); }

bool DownloadLane::post(std::function<void()> task) { return executor_->post(std::move(task)); }

void DownloadLane::stop() { executor_->stop(/*waitForRunning=*/true); }

}  // namespace desk
