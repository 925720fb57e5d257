// Decrypt takes whatever arrives from the network or an HTTP download.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "protocol/payload_cipher.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const proto::PayloadCipher delivered("\xc7\xe0\xcb\xc9\xb0\xd7\xba\xd7" "5172");
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  const std::string plain = delivered.decrypt(input);
  if (!plain.empty()) {
    // Accepted only when n fits the block with at most 7 bytes of padding.
    if (size % 8 != 0 || plain.size() + 4 > size || size - 4 - plain.size() > 7) std::abort();
    if (delivered.encrypt(plain).size() != size) std::abort();
  }

  // The first byte chooses a key text taken from the input; the rest must
  // survive a round trip under it.
  if (size > 0) {
    const std::size_t keyLength = data[0] % 16;
    if (keyLength < size) {
      const proto::PayloadCipher cipher(input.substr(1, keyLength));
      const std::string_view rest = input.substr(1 + keyLength);
      if (cipher.decrypt(cipher.encrypt(rest)) != rest) std::abort();
      (void)cipher.decrypt(rest);
    }
  }
  return 0;
}
