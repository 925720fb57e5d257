#pragma once
// DES in ECB mode over whole 8-byte blocks, with its key schedule. Several
// independent blocks go through the rounds side by side, so one core does
// more of them per second than a block-at-a-time loop.
#include <array>
#include <cstddef>
#include <cstdint>

namespace proto {

class DesBlocks {
 public:
  static constexpr std::size_t kBlockBytes = 8;

  // Any 8 bytes, bits numbered from the most significant bit of the first
  // byte: the parity bits are ignored, and the weak and semi-weak keys are
  // keyed like any other.
  explicit DesBlocks(const std::array<std::uint8_t, 8>& key);

  // `blocks` blocks from `in` to `out`. Blocks go in order and each is read
  // before it is written, so `out` may be `in` or lie anywhere before it (a
  // text shifted into place while it is deciphered).
  void encrypt(std::size_t blocks, std::uint8_t* out, const std::uint8_t* in) const;
  void decrypt(std::size_t blocks, std::uint8_t* out, const std::uint8_t* in) const;

 private:
  // Two words per round, its subkey's six-bit groups laid out to meet the
  // rotated right half.
  std::array<std::uint32_t, 32> keys_{};
};

}  // namespace proto
