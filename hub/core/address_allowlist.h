#pragma once
// Which peers may send the web shop's new-order notice (NOTICEFROM): IPv4
// addresses and networks, "127.0.0.1, 10.0.0.0/24 192.168.1.7".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <asio/ip/address.hpp>

namespace hub {

class AddressAllowlist {
 public:
  // Entries apart by commas and/or blanks, each a dotted address (a.b.c.d,
  // no leading zeros) or a network a.b.c.d/n with no host bits set. Text
  // without entries gives the loopback default. Anything else is refused,
  // with `error` naming the entry: a typo must not lock out the shop or let
  // the world in.
  static std::optional<AddressAllowlist> parse(std::string_view text, std::string* error = nullptr);
  // 127.0.0.0/8: the hub on the web server's own host.
  static AddressAllowlist loopbackOnly();

  // An IPv4-mapped IPv6 peer counts as its IPv4 address; other IPv6 peers
  // are never allowed.
  bool allows(const asio::ip::address& peer) const;

 private:
  struct Network {
    std::uint32_t base;
    std::uint32_t mask;
  };
  std::vector<Network> networks_;
};

// ::ffff:a.b.c.d as a.b.c.d; any other address as it is.
asio::ip::address unmapped(const asio::ip::address& peer);

}  // namespace hub
