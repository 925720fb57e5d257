// PayloadCipher against OpenSSL's DES-ECB over the same buffers, same key:
// on one core against OpenSSL in this process, and on all cores against
// `openssl speed -multi <cores>` run by the same run.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "protocol/payload_cipher.h"

namespace {

const std::string kKeyText = "\xc7\xe0\xcb\xc9\xb0\xd7\xba\xd7" "5172";

std::string payload(std::size_t size) {
  std::string s(size, '\0');
  for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>(i * 131 + 7);
  return s;
}

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "bench_cipher: %s\n", what.c_str());
  std::exit(1);
}

unsigned cores() { return std::max(1u, std::thread::hardware_concurrency()); }

int gOpenSslSeconds = 3;

// The all-cores floor: `openssl speed -multi <cores>`, one process per core,
// each enciphering its own 16384-byte buffers with EVP DES-ECB; the sum of
// their 16384-byte column, in bytes per second. Without it no all-cores
// figure means anything, so the run stops.
double measureOpenSslAllCores() {
  const std::string command = "openssl speed -provider legacy -provider default -seconds " +
                              std::to_string(gOpenSslSeconds) + " -bytes 16384 -multi " + std::to_string(cores()) +
                              " -evp des-ecb 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) fail("cannot run: " + command);
  std::string output;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  if (pclose(pipe) != 0) fail("failed: " + command + "\n" + output);
  // Each child says its columns ("+H:16384"); the summary line follows,
  // "DES-ECB  1239000.00k" in thousands of bytes per second.
  std::istringstream lines(output);
  bool column = false;
  double kilobytes = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("+H:") != std::string::npos) column = line.find("+H:16384 ") != std::string::npos;
    if (line.rfind("DES-ECB ", 0) == 0 && line.back() == 'k')
      kilobytes = std::strtod(line.c_str() + line.find_last_of(' ') + 1, nullptr);
  }
  if (!column || kilobytes <= 0) fail("no 16384-byte DES-ECB figure from: " + command + "\n" + output);
  std::printf("floor: %s\n       %.0f MB/s on %u cores (%.1f MB/s a core)\n", command.c_str(), kilobytes / 1000,
              cores(), kilobytes / 1000 / cores());
  std::fflush(stdout);
  return kilobytes * 1000;
}

// Measured again just before each benchmark that needs it (all of its
// repetitions follow), so that a machine shared with other work is loaded
// alike for the floor and the figure. Every thread of a threaded benchmark
// asks; the first measures.
using Loop = void (*)(benchmark::State&);

double openSslAllCores(const benchmark::State& state, Loop loop) {
  static std::mutex mutex;
  static std::map<std::tuple<Loop, std::int64_t, int>, double> floors;
  std::lock_guard lock(mutex);
  double& floor = floors[{loop, state.range(0), state.threads()}];
  if (floor == 0) floor = measureOpenSslAllCores();
  return floor;
}

// The bytes done against the all-cores floor, as a rate (the threads'
// bytes add up): 1.0/s is as fast as OpenSSL on every core.
constexpr const char* kRatio = "x_openssl_multi";
void againstAllCores(benchmark::State& state, double floor) {
  const double bytes = static_cast<double>(state.iterations()) * static_cast<double>(state.range(0));
  state.counters[kRatio] = benchmark::Counter(bytes / floor, benchmark::Counter::kIsRate);
}

// The console's table, and after each figure against the floor a line that
// says it as a ratio.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // In colour only on a terminal, as the library's own reporter.
  RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Color : OO_None) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
      const auto ratio = run.counters.find(kRatio);
      if (ratio == run.counters.end()) continue;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median" && run.aggregate_name != "mean") continue;
      char line[256];
      std::snprintf(line, sizeof line, "  %s: %.2fx openssl speed -multi %u\n", run.benchmark_name().c_str(),
                    ratio->second.value, cores());
      GetOutputStream() << line;
    }
  }
};

void encryptLoop(benchmark::State& state) {
  const proto::PayloadCipher cipher(kKeyText);
  const std::string plain = payload(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::string sealed = cipher.encrypt(plain);
    benchmark::DoNotOptimize(sealed.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void decryptLoop(benchmark::State& state) {
  const proto::PayloadCipher cipher(kKeyText);
  const std::string sealed = cipher.encrypt(payload(static_cast<std::size_t>(state.range(0))));
  for (auto _ : state) {
    std::string plain = cipher.decrypt(sealed);
    if (plain.empty()) state.SkipWithError("decrypt refused");
    benchmark::DoNotOptimize(plain.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_PayloadEncrypt(benchmark::State& state) { encryptLoop(state); }
void BM_PayloadDecrypt(benchmark::State& state) { decryptLoop(state); }

// Against the all-cores floor: one large text (the cipher shares it out
// over the cores itself), or the hub's many desks: one thread per core,
// each enciphering texts of its own, each too small to be shared out.
void BM_OnAllCores(benchmark::State& state, Loop loop) {
  const double floor = openSslAllCores(state, loop);
  loop(state);
  againstAllCores(state, floor);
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
  static void fail(const char* what) { ::fail(std::string("OpenSSL: ") + what); }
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

// One core: 64 KiB stays on the calling thread (below two runs of
// PayloadCipher::kParallelRun). Whole blocks, so OpenSSL without padding
// takes them as they are; the payload cipher adds its length field and one
// block.
#define OD_SIZES ->Arg(64 << 10)->Unit(benchmark::kMicrosecond)->UseRealTime()
BENCHMARK(BM_PayloadEncrypt) OD_SIZES;
BENCHMARK(BM_OpenSslEncrypt) OD_SIZES;
BENCHMARK(BM_PayloadDecrypt) OD_SIZES;
BENCHMARK(BM_OpenSslDecrypt) OD_SIZES;
#undef OD_SIZES

#define OD_ALL_CORES ->Unit(benchmark::kMicrosecond)->UseRealTime()
BENCHMARK_CAPTURE(BM_OnAllCores, encrypt, &encryptLoop)->Arg(1 << 20)->Arg(16 << 20) OD_ALL_CORES;
BENCHMARK_CAPTURE(BM_OnAllCores, decrypt, &decryptLoop)->Arg(1 << 20)->Arg(16 << 20) OD_ALL_CORES;
BENCHMARK_CAPTURE(BM_OnAllCores, desks_encrypt, &encryptLoop)->Arg(64 << 10)->Threads(static_cast<int>(cores())) OD_ALL_CORES;
BENCHMARK_CAPTURE(BM_OnAllCores, desks_decrypt, &decryptLoop)->Arg(64 << 10)->Threads(static_cast<int>(cores())) OD_ALL_CORES;
#undef OD_ALL_CORES

}  // namespace

// --openssl_seconds=N: how long `openssl speed` measures the floor (3 s).
int main(int argc, char** argv) {
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    constexpr std::string_view kFlag = "--openssl_seconds=";
    if (std::string_view(argv[i]).substr(0, kFlag.size()) == kFlag) {
      gOpenSslSeconds = std::max(1, std::atoi(argv[i] + kFlag.size()));
    } else {
      args.push_back(argv[i]);
    }
  }
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
