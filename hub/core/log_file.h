#pragma once
// The hub's log kept in daily files ("orderhub-2027-01-02.log", UTF-8) in
// one directory, the day taken from each line's stamp; files of more than
// `days` days ago are removed when a day begins and at start. Lines are
// written on a thread of their own, so a slow disk holds up no caller.
#include <filesystem>
#include <fstream>
#include <string>

#include "hub/core/hub_log.h"

namespace hub {

class LogFile final : public LogSink {
 public:
  LogFile(std::filesystem::path directory, int days);
  ~LogFile() override;  // writes what waits
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  void logLine(const std::string& line) override { queue_.logLine(line); }

  static std::string fileNameOf(const std::string& day);  // "2027-01-02" -> "orderhub-2027-01-02.log"

 private:
  void write(const std::string& line);
  void removeOld(const std::string& today);

  std::filesystem::path directory_;
  int days_;
  std::string day_;
  std::ofstream out_;
  QueuedLogSink queue_;  // last: its thread stops before the file closes
};

}  // namespace hub
