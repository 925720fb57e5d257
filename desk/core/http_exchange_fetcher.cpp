#include "desk/core/http_exchange_fetcher.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <algorithm>


namespace desk {

namespace {

// What the network thread may hold before this one takes it: without a
// bound it reads ahead of a slow reader and holds tens of megabytes of a
// large list a second time.
constexpr qint64 kReadBufferBytes = 4 << 20;

// Percent-encodes every byte that `keep` refuses.
template <class Keep>
void appendEncoded(QByteArray& out, std::string_view bytes, Keep keep) {
  static const char kHex[] = "0123456789ABCDEF";
  for (unsigned char byte : bytes) {
    if (keep(byte)) {
      out += static_cast<char>(byte);
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    }
  }
}

}  // namespace

QUrl exchangeFileUrl(const std::string& address, const std::string& road, const std::string& gbkName) {
  QByteArray encoded;
  encoded.reserve(static_cast<qsizetype>(address.size() + road.size() + gbkName.size() * 3));
  // The settings keep their own slashes and escapes; only what cannot stand
  // in a URL is encoded.
  appendEncoded(encoded, address + road, [](unsigned char b) { return b > 0x20 && b < 0x7F; });
  // The name is one path segment: everything but the unreserved characters
  // is encoded, so a name cannot reach into a query or another directory.
  appendEncoded(encoded, gbkName, [](unsigned char b) {
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' || b == '.' ||
           b == '_' || b == '~';
  });
  return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

HttpExchangeFetcher::HttpExchangeFetcher(std::string address, std::string road, std::string keyText)
    : address_(std::move(address)), road_(std::move(road)), cipher_(keyText) {}

std::string HttpExchangeFetcher::download(const QUrl& url) const {
  if (!url.isValid()) return {};
  QNetworkAccessManager manager;
  QNetworkRequest request(url);
  // A file rewritten under the same name must come afresh.
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  request.setRawHeader("Cache-Control", "no-cache");
  request.setRawHeader("Pragma", "no-cache");
  request.setTransferTimeout(timeoutMs_);
  QNetworkReply* reply = manager.get(request);
  reply->setReadBufferSize(kReadBufferBytes);
  std::string body;
  // Read straight into the one buffer the file is deciphered in, as it
  // arrives: neither the reply nor a second string holds another copy.
  const auto take = [&] {
    if (body.empty()) {
      // Room for what the server announces, within reason: a wrong header
      // must not take the desk's memory.
      constexpr qlonglong kMostReserved = qlonglong{1} << 30;
      const qlonglong announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
      if (announced > 0) body.reserve(static_cast<std::size_t>(std::min(announced, kMostReserved)));
    }
    const qint64 available = reply->bytesAvailable();
    if (available <= 0) return;
    const std::size_t had = body.size();
    body.resize(had + static_cast<std::size_t>(available));
    const qint64 got = reply->read(body.data() + had, available);
    body.resize(had + static_cast<std::size_t>(got > 0 ? got : 0));
  };
  QObject::connect(reply, &QNetworkReply::readyRead, take);
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
  take();
  // An HTTP error status still carries its body; a failed transfer none.
  const bool answered = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid() &&
                        reply->error() != QNetworkReply::OperationCanceledError &&
                        reply->error() != QNetworkReply::TimeoutError;
  delete reply;
  if (!answered) return {};
  return body;
}

std::string HttpExchangeFetcher::fetchExchangeFile(const std::string& gbkName) {
  std::string text = download(exchangeFileUrl(address_, road_, gbkName));
  if (text.empty() || !cipher_.decryptInPlace(text)) return {};
  // Text up to the first zero byte, cut in place: lists run to megabytes.
  if (const auto zero = text.find('\0'); zero != std::string::npos) text.resize(zero);
  return text;
}

}  // namespace desk
