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
  HttpRoot();
  ~HttpRoot();
  bool ready() const { return port_ > 0; }
  int port() const { return port_; }
  // "http://127.0.0.1:port"
  std::string address() const;
  // Writes `bytes` as ROAD-relative file `gbkName` under the served root;
  // ROAD is "/<subdir>/", unique per instance.
  std::string road() const { return "/" + subdir_ + "/"; }
  void put(const std::string& gbkName, const std::string& bytes) const;
  bool exists(const std::string& gbkName) const;

 private:
  std::string root_, subdir_;
  int port_ = 0;
  std::unique_ptr<QProcess> own_;
};

// A port nobody listens on.
int deadPort();

}  // namespace desk::test
