// NOTICEFROM: what parses, what it lets through, and what stops the start.
#include <gtest/gtest.h>

#include "hub/core/address_allowlist.h"

namespace {

using hub::AddressAllowlist;

// make_address throws on text it cannot parse, so a mistyped peer in a table fails its test
// instead of being compared.
asio::ip::address ip(const char* text) { return asio::ip::make_address(text); }

TEST(AddressAllowlist, LetsThroughExactlyItsAddressesAndNetworks) {
  struct Case {
    const char* list;
    const char* peer;
    bool allowed;
  };
  const Case cases[] = {
      {"192.168.1.7", "192.168.1.7", true},
      {"192.168.1.7", "192.168.1.8", false},
      {"192.168.1.7", "127.0.0.1", false},  // a list replaces the loopback default
      {"10.0.0.0/24", "10.0.0.0", true},
      {"10.0.0.0/24", "10.0.0.255", true},
      {"10.0.0.0/24", "10.0.1.0", false},
      {"10.0.0.0/24", "9.255.255.255", false},
      {"10.0.0.4/31", "10.0.0.5", true},
      {"10.0.0.4/31", "10.0.0.6", false},
      {"10.0.0.4/32", "10.0.0.4", true},
      {"0.0.0.0/0", "203.0.113.9", true},
      {"255.255.255.255", "255.255.255.255", true},
      {"10.0.0.1, 10.0.0.2", "10.0.0.2", true},
      {"10.0.0.1 10.0.0.2", "10.0.0.2", true},
      {" ,10.0.0.1,,\t10.0.0.3 , ", "10.0.0.3", true},
      {"10.0.0.1,10.0.0.3", "10.0.0.2", false},
      // The default: only this host.
      {"", "127.0.0.1", true},
      {"", "127.255.255.254", true},
      {" , ", "127.0.0.2", true},
      {"", "128.0.0.1", false},
      {"", "10.0.0.1", false},
      // IPv4 on a dual-stack socket arrives mapped; real IPv6 never passes.
      {"", "::ffff:127.0.0.1", true},
      {"10.0.0.0/24", "::ffff:10.0.0.9", true},
      {"10.0.0.0/24", "::ffff:10.0.1.9", false},
      {"", "::1", false},
      {"0.0.0.0/0", "2001:db8::1", false},
  };
  for (const auto& c : cases) {
    std::string error;
    auto list = AddressAllowlist::parse(c.list, &error);
    ASSERT_TRUE(list) << c.list << ": " << error;
    EXPECT_EQ(list->allows(ip(c.peer)), c.allowed) << "[" << c.list << "] " << c.peer;
  }
}

TEST(AddressAllowlist, AnEntryThatIsNotAnAddressIsRefusedByName) {
  // Besides wrong counts and ranges, this covers spellings that lenient parsers accept: leading
  // zeros as in 010 or /08, signs, a trailing dot and a second prefix.
  for (const char* entry : {"10.0.0.256", "10.0.0", "10.0.0.1.2", "10..0.1", ".10.0.0.1", "10.0.0.1.", "010.0.0.1",
                            "10.0.0.-1", "+10.0.0.1", "10.0.0.1/", "10.0.0.1/33", "10.0.0.1/-1", "10.0.0.1/08",
                            "10.0.0.1/24/24", "localhost", "web.example.com", "::1", "10.0.0.1;", "1234.0.0.1"}) {
    std::string error;
    // A valid entry comes first, so one bad entry must refuse the whole list. The message has to
    // quote that entry exactly, which tells the operator which one to correct.
    EXPECT_FALSE(AddressAllowlist::parse(std::string("127.0.0.1, ") + entry, &error)) << entry;
    EXPECT_NE(error.find(std::string("\"") + entry + "\""), std::string::npos) << error;
  }
}

TEST(AddressAllowlist, ANetworkWithHostBitsIsRefusedWithTheNetworkItMayMean) {
  std::string error;
  EXPECT_FALSE(AddressAllowlist::parse("192.168.1.7/24", &error));
  EXPECT_NE(error.find("192.168.1.0/24"), std::string::npos) << error;
  EXPECT_FALSE(AddressAllowlist::parse("127.0.0.1/8", &error));
  EXPECT_NE(error.find("127.0.0.0/8"), std::string::npos) << error;
}

}  // namespace
