// What the login throttle holds in memory when guesses come under ever new
// names from many addresses within its ten minutes: the heap in use
// (glibc's mallinfo2) before and after, the records kept. Not a timing;
// needs no database. Target: at most 16 MiB whatever the names.
#include <malloc.h>

#include <cstdio>
#include <memory>
#include <string>

#include "hub/core/clock.h"
#include "hub/core/login_throttle.h"

namespace {

struct Spray {
  const char* what;
  long names;
  long addresses;
  std::size_t nameBytes;
};

std::size_t heapInUse() { return mallinfo2().uordblks; }

void run(const Spray& s) {
  hub::ManualClock clock(1000);
  const std::size_t before = heapInUse();
  std::size_t peak = 0;
  {
    auto throttle = std::make_unique<hub::LoginThrottle>(clock);
    const std::string pad(s.nameBytes > 12 ? s.nameBytes - 12 : 0, 'x');
    for (long i = 0; i < s.names; ++i) {
      const long a = i % s.addresses;
      throttle->refused(pad + "guess" + std::to_string(i),
                        "10." + std::to_string(a / 65536 % 256) + "." + std::to_string(a / 256 % 256) + "." +
                            std::to_string(a % 256));
      // All within the ten minutes the refusals count.
      if (i % (s.names / 500 + 1) == 0) clock.advance(1);
      if (i % 1000 == 0) peak = std::max(peak, heapInUse());
    }
    peak = std::max(peak, heapInUse());
    std::printf("| %s | %ld | %ld | %zu | %zu | %.1f MiB | %.1f MiB |\n", s.what, s.names, s.addresses, s.nameBytes,
                throttle->rememberedKeys(), (heapInUse() - before) / 1048576.0, (peak - before) / 1048576.0);
  }
}

}  // namespace

int main() {
  std::printf("| spray | names | addresses | name bytes | records kept | heap held at the end | peak |\n"
              "|---|---|---|---|---|---|---|\n");
  for (const Spray& s : {Spray{"100,000 names from 1,000 addresses", 100000, 1000, 12},
                         Spray{"the same, 60-byte names", 100000, 1000, 60},
                         Spray{"1,000,000 names from 100,000 addresses", 1000000, 100000, 12},
                         Spray{"1,000,000 60-byte names from 1,000,000 addresses", 1000000, 1000000, 60}})
    run(s);
}
