#pragma once
// The hub of a load benchmark in a process of its own (bench_hub_server),
// so that its CPU time and memory are its own and the desks do not compete
// with it inside one process.
#include <sys/types.h>

#include <string>
#include <vector>

namespace benchhub {

class HubProcess {
 public:
  // Accounts desk0..desk{accounts-1} with password "pw"; order "2012010301".
  explicit HubProcess(int accounts);
  ~HubProcess();  // closes its input: the hub stops
  bool ready() const { return deskPort_ > 0; }
  int deskPort() const { return deskPort_; }
  int noticePort() const { return noticePort_; }
  int tlsPort() const { return tlsPort_; }
  const std::string& fingerprint() const { return fingerprint_; }
  double cpuSeconds() const;  // user + system
  long long rssKb() const;
  long long peakRssKb() const;  // the most it was resident so far

 private:
  pid_t pid_ = -1;
  int toHub_ = -1;
  int deskPort_ = 0, noticePort_ = 0, tlsPort_ = 0;
  std::string fingerprint_;
};

// The value below which the fraction `p` of `v` lies (p 1.0: the largest).
double percentile(std::vector<double> v, double p);

}  // namespace benchhub
