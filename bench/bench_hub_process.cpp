#include "bench/bench_hub_process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

extern char** environ;

namespace benchhub {

HubProcess::HubProcess(int accounts) {
  int in[2], out[2];
  if (pipe(in) != 0) return;
  if (pipe(out) != 0) return;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in[0], 0);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_addclose(&fa, in[1]);
  posix_spawn_file_actions_addclose(&fa, out[0]);
  std::string count = std::to_string(accounts);
  char* argv[] = {const_cast<char*>(OD_BENCH_HUB_SERVER), count.data(), nullptr};
  if (posix_spawn(&pid_, OD_BENCH_HUB_SERVER, &fa, nullptr, argv, environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&fa);
  close(in[0]);
  close(out[1]);
  toHub_ = in[1];
  if (FILE* f = fdopen(out[0], "r")) {
    char fingerprint[128] = {};
    if (std::fscanf(f, "ready %d %d %d %127s", &deskPort_, &noticePort_, &tlsPort_, fingerprint) != 4) deskPort_ = 0;
    fingerprint_ = fingerprint;
    std::fclose(f);
  }
}

HubProcess::~HubProcess() {
  if (toHub_ >= 0) close(toHub_);
  if (pid_ > 0) waitpid(pid_, nullptr, 0);
}

double HubProcess::cpuSeconds() const {
  std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
  std::string all((std::istreambuf_iterator<char>(in)), {});
  auto close = all.rfind(')');
  if (close == std::string::npos) return 0;
  // Fields after the command: state is field 3, utime 14, stime 15.
  std::istringstream rest(all.substr(close + 2));
  std::string f;
  long long utime = 0, stime = 0;
  for (int field = 3; rest >> f && field <= 15; ++field) {
    if (field == 14) utime = std::stoll(f);
    if (field == 15) stime = std::stoll(f);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long long HubProcess::rssKb() const {
  std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stoll(line.substr(6));
  return 0;
}

long long HubProcess::peakRssKb() const {
  std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6));
  return 0;
}

double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

}  // namespace benchhub
