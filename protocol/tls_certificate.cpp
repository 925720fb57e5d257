#include "protocol/tls_certificate.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <system_error>

#include "protocol/hex_text.h"

namespace proto::tls {
namespace {

template <auto Free>
struct Freer {
  template <class T>
  void operator()(T* p) const { Free(p); }
};
using X509Ptr = std::unique_ptr<X509, Freer<X509_free>>;
using KeyPtr = std::unique_ptr<EVP_PKEY, Freer<EVP_PKEY_free>>;
using FilePtr = std::unique_ptr<FILE, Freer<std::fclose>>;

constexpr int kValidDays = 3653;  // ten years, leap days included

std::string colonHex(const unsigned char* bytes, std::size_t n) {
  return normalizedFingerprint(toHex(std::string_view(reinterpret_cast<const char*>(bytes), n)));
}

std::string certFingerprint(X509* cert) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (X509_digest(cert, EVP_sha256(), digest, &length) != 1) return {};
  return colonHex(digest, length);
}

X509Ptr readCert(const std::filesystem::path& file) {
  FilePtr f(std::fopen(file.c_str(), "rb"));
  if (!f) return nullptr;
  return X509Ptr(PEM_read_X509(f.get(), nullptr, nullptr, nullptr));
}

KeyPtr readKey(const std::filesystem::path& file) {
  FilePtr f(std::fopen(file.c_str(), "rb"));
  if (!f) return nullptr;
  return KeyPtr(PEM_read_PrivateKey(f.get(), nullptr, nullptr, nullptr));
}

// Written beside, synced, then renamed: never half a file under the name.
bool writePem(const std::filesystem::path& file, mode_t mode, const std::function<bool(FILE*)>& write) {
  const std::filesystem::path temp = file.string() + ".new";
  ::unlink(temp.c_str());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) return false;
  ::fchmod(fd, mode);  // whatever the umask
  FilePtr f(::fdopen(fd, "wb"));
  if (!f) {
    ::close(fd);
    return false;
  }
  const bool ok = write(f.get()) && std::fflush(f.get()) == 0 && ::fsync(fd) == 0;
  f.reset();
  if (!ok || ::rename(temp.c_str(), file.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

bool addExtension(X509* cert, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  if (!ext) return false;
  const bool ok = X509_add_ext(cert, ext, -1) == 1;
  X509_EXTENSION_free(ext);
  return ok;
}

bool makeCredentials(const std::filesystem::path& certFile, const std::filesystem::path& keyFile,
                     const std::string& hostName, std::string* error) {
  KeyPtr key(EVP_EC_gen("P-256"));
  X509Ptr cert(X509_new());
  unsigned char serial[16];
  bool ok = key && cert && RAND_bytes(serial, sizeof serial) == 1;
  if (ok) {
    serial[0] &= 0x7f;  // a positive number
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    ok = bn && BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get())) != nullptr;
    BN_free(bn);
  }
  ok = ok && X509_set_version(cert.get(), 2) == 1 && X509_gmtime_adj(X509_getm_notBefore(cert.get()), 0) &&
       X509_time_adj_ex(X509_getm_notAfter(cert.get()), kValidDays, 0, nullptr) &&
       X509_set_pubkey(cert.get(), key.get()) == 1;
  if (ok) {
    X509_NAME* name = X509_get_subject_name(cert.get());
    ok = X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                                    reinterpret_cast<const unsigned char*>(hostName.c_str()), -1, -1, 0) == 1 &&
         X509_set_issuer_name(cert.get(), name) == 1;
  }
  ok = ok && addExtension(cert.get(), NID_subject_alt_name, "DNS:" + hostName) &&
       addExtension(cert.get(), NID_basic_constraints, "critical,CA:FALSE") &&
       addExtension(cert.get(), NID_ext_key_usage, "serverAuth") &&
       X509_sign(cert.get(), key.get(), EVP_sha256()) > 0;
  if (!ok) {
    if (error) *error = "could not make a TLS certificate";
    return false;
  }
  if (!writePem(keyFile, 0600, [&](FILE* f) {
        return PEM_write_PrivateKey(f, key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
      })) {
    if (error) *error = "could not write the TLS key " + keyFile.string();
    return false;
  }
  if (!writePem(certFile, 0644, [&](FILE* f) { return PEM_write_X509(f, cert.get()) == 1; })) {
    ::unlink(keyFile.c_str());
    if (error) *error = "could not write the TLS certificate " + certFile.string();
    return false;
  }
  return true;
}

}  // namespace

std::string fingerprintOfDer(std::string_view der) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(der.data(), der.size(), digest, &length, EVP_sha256(), nullptr) != 1) return {};
  return colonHex(digest, length);
}

std::string fingerprintOfFile(const std::filesystem::path& pemFile) {
  X509Ptr cert = readCert(pemFile);
  return cert ? certFingerprint(cert.get()) : std::string();
}

std::string normalizedFingerprint(std::string_view text) {
  std::string hex;
  for (char c : text) {
    if (c == ':' || c == ' ' || c == '\t' || c == '-') continue;
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return {};
    hex += c;
  }
  if (hex.size() != 64) return {};
  std::string out;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    if (i) out += ':';
    out.append(hex, i, 2);
  }
  return out;
}

std::string localHostName() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0 || !name[0]) return "localhost";
  return name;
}

std::optional<Credentials> ensureCredentials(const std::filesystem::path& certFile,
                                             const std::filesystem::path& keyFile, const std::string& hostName,
                                             std::string* error) {
  std::error_code ec;
  const bool haveCert = std::filesystem::exists(certFile, ec);
  const bool haveKey = std::filesystem::exists(keyFile, ec);
  Credentials c{certFile, keyFile, {}, false};
  if (!haveCert && !haveKey) {
    if (!makeCredentials(certFile, keyFile, hostName, error)) return std::nullopt;
    c.made = true;
  } else if (haveCert != haveKey) {
    if (error)
      *error = (haveCert ? keyFile : certFile).string() + " is missing beside " +
               (haveCert ? certFile : keyFile).string() + " (remove both to have a new certificate made)";
    return std::nullopt;
  }
  X509Ptr cert = readCert(certFile);
  KeyPtr key = readKey(keyFile);
  if (!cert || !key) {
    if (error) *error = "cannot read the TLS " + std::string(cert ? "key " + keyFile.string() : "certificate " + certFile.string());
    return std::nullopt;
  }
  if (X509_check_private_key(cert.get(), key.get()) != 1) {
    if (error) *error = "the TLS key " + keyFile.string() + " is not the key of " + certFile.string();
    return std::nullopt;
  }
  c.fingerprint = certFingerprint(cert.get());
  return c;
}

}  // namespace proto::tls
