#pragma once
// FetchExchangeFile over HTTP: GET ADDRESS + ROAD + name past every cache,
// the body whatever the status, decrypted. Usable from any thread: each
// fetch runs its own network manager and waits in a local event loop.
#include <QUrl>
#include <string>

#include "desk/core/desk_services.h"
#include "protocol/payload_cipher.h"

namespace desk {

// ADDRESS + ROAD + name joined as they stand; bytes outside printable ASCII
// (GBK names) and blanks are percent-encoded, so the server sees the GBK
// bytes of the name.
QUrl exchangeFileUrl(const std::string& address, const std::string& road, const std::string& gbkName);

class HttpExchangeFetcher final : public ExchangeFetcher {
 public:
  // No data for this long ends the download (a dead web server must not
  // freeze the desk); what arrived until then is dropped.
  static constexpr int kSilenceTimeoutMs = 15000;

  HttpExchangeFetcher(std::string address, std::string road, std::string keyText);

  std::string fetchExchangeFile(const std::string& gbkName) override;
  // The raw body; empty when the request failed.
  std::string download(const QUrl& url) const;

  void setSilenceTimeoutMs(int ms) { timeoutMs_ = ms; }

 private:
  std::string address_, road_;
  proto::PayloadCipher cipher_;
  int timeoutMs_ = kSilenceTimeoutMs;
};

}  // namespace desk
