#pragma once
// Bytes as lower-case hexadecimal digits and back: digests, random names,
// journal lines.
#include <optional>
#include <string>
#include <string_view>

namespace proto {

std::string toHex(std::string_view bytes);
// Nothing for an odd count or a character that is no hexadecimal digit.
std::optional<std::string> fromHex(std::string_view hex);

}  // namespace proto
