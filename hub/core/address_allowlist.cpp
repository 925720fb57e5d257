/*
 * Turns a text list of IPv4 addresses and networks into pairs of base and mask, and tests peers
 * against them. Parsing ends at the first bad entry and returns nothing, so a caller never holds a
 * partial list. A stored base has no bits outside its mask, which lets the test be one AND and one
 * compare. Peers pass through unmapped first, so an IPv4 client seen on an IPv6 socket matches the
 * same entries.
 */
#include "hub/core/address_allowlist.h"

namespace hub {
namespace {

bool isSeparator(char c) { return c == ',' || c == ' ' || c == '\t'; }

// Decimal digits only, no sign, no leading zero (0 itself aside): "010"
// reads as octal elsewhere, so it is refused rather than guessed.
std::optional<std::uint32_t> number(std::string_view s, std::uint32_t max) {
  // Three digits at most keep v at 999 or below, so the sum cannot overflow before it is compared
  // with max.
  if (s.empty() || s.size() > 3 || (s.size() > 1 && s.front() == '0')) return std::nullopt;
  std::uint32_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (v > max) return std::nullopt;
  return v;
}

std::optional<std::uint32_t> dotted(std::string_view s) {
  std::uint32_t v = 0;
  for (int part = 0; part < 4; ++part) {
    const auto dot = s.find('.');
    // The first three parts need a dot after them and the fourth must have none: both 1.2.3 and
    // 1.2.3.4.5 are refused here.
    if ((part < 3) == (dot == std::string_view::npos)) return std::nullopt;
    auto octet = number(s.substr(0, dot), 255);
    if (!octet) return std::nullopt;
    v = (v << 8) | *octet;
    s = dot == std::string_view::npos ? std::string_view{} : s.substr(dot + 1);
  }
  return v;
}

}  // namespace

std::optional<AddressAllowlist> AddressAllowlist::parse(std::string_view text, std::string* error) {
  AddressAllowlist list;
  while (!text.empty()) {
    if (isSeparator(text.front())) {
      text.remove_prefix(1);
      continue;
    }
    std::size_t end = 0;
    while (end < text.size() && !isSeparator(text[end])) ++end;
    const std::string_view entry = text.substr(0, end);
    text.remove_prefix(end);

    const auto slash = entry.find('/');
    const auto base = dotted(entry.substr(0, slash));
    const auto prefix = slash == std::string_view::npos ? std::optional<std::uint32_t>(32)
                                                        : number(entry.substr(slash + 1), 32);
    // Shifting a 32-bit value by 32 is undefined, so /0 gets mask 0 without a shift; /24 shifts by
    // 8 and gives 0xffffff00.
    const std::uint32_t mask = prefix && *prefix > 0 ? ~std::uint32_t{0} << (32 - *prefix) : 0;
    if (!base || !prefix) {
      if (error) *error = "\"" + std::string(entry) + "\" is not an IPv4 address a.b.c.d or network a.b.c.d/n";
      return std::nullopt;
    }
    if ((*base & ~mask) != 0) {
      // 10.0.0.5/24 may mean the host or the network: the reader must say which.
      if (error)
        *error = "\"" + std::string(entry) + "\" has host bits set: the network is " +
                 asio::ip::address_v4(*base & mask).to_string() + "/" + std::to_string(*prefix);
      return std::nullopt;
    }
    list.networks_.push_back({*base, mask});
  }
  if (list.networks_.empty()) return loopbackOnly();
  return list;
}

AddressAllowlist AddressAllowlist::loopbackOnly() {
  AddressAllowlist list;
  list.networks_.push_back({0x7f000000u, 0xff000000u});
  return list;
}

bool AddressAllowlist::allows(const asio::ip::address& peer) const {
  const auto address = unmapped(peer);
  if (!address.is_v4()) return false;
  const std::uint32_t v = address.to_v4().to_uint();
  for (const auto& n : networks_)
    if ((v & n.mask) == n.base) return true;
  return false;
}

asio::ip::address unmapped(const asio::ip::address& peer) {
  if (peer.is_v6() && peer.to_v6().is_v4_mapped()) return asio::ip::make_address_v4(asio::ip::v4_mapped, peer.to_v6());
  return peer;
}

}  // namespace hub
