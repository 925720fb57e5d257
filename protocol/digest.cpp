#include "protocol/digest.h"

#include <nettle/md5.h>

#include "protocol/hex_text.h"

namespace proto {

std::string md5Hex(std::string_view bytes) {
  md5_ctx ctx;
  md5_init(&ctx);
  md5_update(&ctx, bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()));
  std::uint8_t digest[MD5_DIGEST_SIZE];
  md5_digest(&ctx, sizeof digest, digest);
  return toHex(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

}  // namespace proto
