#pragma once
// The HTTP server that publishes exchange files: the one scripts/test
// started (OD_TEST_HTTP_ROOT, OD_TEST_HTTP_PORT) or, run alone, our own
// python3 -m http.server on a free port.
#include <QProcess>
#include <QString>
#include <memory>
#include <string>

namespace desk::test {

class HttpRoot {
 public:
  // The shared server, or our own on a temporary directory.
  HttpRoot();
  // Our own server publishing `servedDir` itself (road "/").
  explicit HttpRoot(const std::string& servedDir);
  ~HttpRoot();
  bool ready() const { return port_ > 0; }
  int port() const { return port_; }
  // "http://127.0.0.1:port"
  std::string address() const;
  // Writes `bytes` as ROAD-relative file `gbkName` under the served root;
  // ROAD is "/<subdir>/", unique per instance.
  std::string road() const { return subdir_.empty() ? "/" : "/" + subdir_ + "/"; }
  void put(const std::string& gbkName, const std::string& bytes) const;
  bool exists(const std::string& gbkName) const;

 private:
  void startOwn();

  std::string root_, subdir_;
  int port_ = 0;
  bool ownRoot_ = false;
  std::unique_ptr<QProcess> own_;
};

// A port nobody listens on, nor can while the test program runs.
int deadPort();
// A port free now, for a server the test starts on it later.
int freePort();

}  // namespace desk::test
