// PayloadCipher against OpenSSL's DES-ECB over the same buffers, same key.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "protocol/payload_cipher.h"

namespace {

const std::string kKeyText = "\xc7\xe0\xcb\xc9\xb0\xd7\xba\xd7" "5172";

std::string payload(std::size_t size) {
  std::string s(size, '\0');
  for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>(i * 131 + 7);
  return s;
}

void BM_PayloadEncrypt(benchmark::State& state) {
  const proto::PayloadCipher cipher(kKeyText);
  const std::string plain = payload(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::string sealed = cipher.encrypt(plain);
    benchmark::DoNotOptimize(sealed.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_PayloadDecrypt(benchmark::State& state) {
  const proto::PayloadCipher cipher(kKeyText);
  const std::string sealed = cipher.encrypt(payload(static_cast<std::size_t>(state.range(0))));
  for (auto _ : state) {
    std::string plain = cipher.decrypt(sealed);
    if (plain.empty()) state.SkipWithError("decrypt refused");
    benchmark::DoNotOptimize(plain.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// OpenSSL keyed with the same DES key (the mirrored fold), writing into a
// buffer allocated once: its best case.
class OpenSslDes {
 public:
  explicit OpenSslDes(bool encrypt) {
    static OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
    static OSSL_PROVIDER* deflt = OSSL_PROVIDER_load(nullptr, "default");
    if (legacy == nullptr || deflt == nullptr) fail("cannot load the legacy and default providers");
    cipher_ = EVP_CIPHER_fetch(nullptr, "DES-ECB", nullptr);
    ctx_ = EVP_CIPHER_CTX_new();
    if (cipher_ == nullptr || ctx_ == nullptr) fail("no DES-ECB");
    const auto key = proto::PayloadCipher::desKey(kKeyText);
    if (EVP_CipherInit_ex2(ctx_, cipher_, key.data(), nullptr, encrypt ? 1 : 0, nullptr) != 1) fail("init");
    EVP_CIPHER_CTX_set_padding(ctx_, 0);
  }
  ~OpenSslDes() {
    EVP_CIPHER_CTX_free(ctx_);
    EVP_CIPHER_free(cipher_);
  }
  void run(const std::string& in, std::vector<unsigned char>& out) {
    int written = 0;
    if (EVP_CipherUpdate(ctx_, out.data(), &written, reinterpret_cast<const unsigned char*>(in.data()),
                         static_cast<int>(in.size())) != 1 ||
        static_cast<std::size_t>(written) != in.size())
      fail("update");
  }

 private:
  static void fail(const char* what) {
    std::fprintf(stderr, "OpenSSL: %s\n", what);
    std::exit(1);
  }
  EVP_CIPHER* cipher_ = nullptr;
  EVP_CIPHER_CTX* ctx_ = nullptr;
};

void openSsl(benchmark::State& state, bool encrypt) {
  OpenSslDes des(encrypt);
  const std::string in = payload(static_cast<std::size_t>(state.range(0)));
  std::vector<unsigned char> out(in.size());
  for (auto _ : state) {
    des.run(in, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
void BM_OpenSslEncrypt(benchmark::State& state) { openSsl(state, true); }
void BM_OpenSslDecrypt(benchmark::State& state) { openSsl(state, false); }

// Sizes are whole blocks so OpenSSL without padding takes them as they are;
// the payload cipher adds its length field and one block.
// From 512 KiB on, the payload cipher uses every core; OpenSSL stays on one.
#define OD_SIZES ->Arg(64 << 10)->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMicrosecond)->UseRealTime()
BENCHMARK(BM_PayloadEncrypt) OD_SIZES;
BENCHMARK(BM_OpenSslEncrypt) OD_SIZES;
BENCHMARK(BM_PayloadDecrypt) OD_SIZES;
BENCHMARK(BM_OpenSslDecrypt) OD_SIZES;

}  // namespace

BENCHMARK_MAIN();
