#include "desk/core/http_exchange_fetcher.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "protocol/gbk_text.h"

namespace desk {

QUrl exchangeFileUrl(const std::string& address, const std::string& road, const std::string& gbkName) {
  QByteArray encoded;
  const std::string joined = address + road + gbkName;
  encoded.reserve(static_cast<qsizetype>(joined.size()));
  static const char kHex[] = "0123456789ABCDEF";
  for (unsigned char byte : joined) {
    if (byte <= 0x20 || byte >= 0x7F) {
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 0x0F];
    } else {
      encoded += static_cast<char>(byte);
    }
  }
  return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

HttpExchangeFetcher::HttpExchangeFetcher(std::string address, std::string road, std::string keyText)
    : address_(std::move(address)), road_(std::move(road)), cipher_(keyText) {}

QByteArray HttpExchangeFetcher::download(const QUrl& url) const {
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
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
  QByteArray body;
  // An HTTP error status still carries its body; a failed transfer none.
  if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid() &&
      reply->error() != QNetworkReply::OperationCanceledError && reply->error() != QNetworkReply::TimeoutError)
    body = reply->readAll();
  delete reply;
  return body;
}

std::string HttpExchangeFetcher::fetchExchangeFile(const std::string& gbkName) {
  const QByteArray body = download(exchangeFileUrl(address_, road_, gbkName));
  if (body.isEmpty()) return {};
  return proto::textFromBytes(cipher_.decrypt(std::string_view(body.constData(), static_cast<std::size_t>(body.size()))));
}

}  // namespace desk
