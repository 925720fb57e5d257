// The hub of the load benchmarks, in a process of its own: accounts
// desk0..deskN-1 with password "pw" and one order "2012010301", then
// "ready <desk port> <notice port> <TLS port> <certificate fingerprint>" on
// standard output; runs until its standard input closes.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "protocol/digest.h"
#include "tests/support/hub_harness.h"

int main(int argc, char** argv) {
  const int accounts = argc > 1 ? std::atoi(argv[1]) : 1000;
  if (!testsupport::MysqlServer::fromEnvironment()) {
    std::cerr << "no test MariaDB (OD_TEST_MYSQL_*)\n";
    return 1;
  }
  hubtest::HubHarness hub(/*startHub=*/false);
  hub.enableTls();
  hub.start(hub.params());
  std::string values;
  const std::string stored = "'" + proto::md5Hex("pw") + "'";
  for (int i = 0; i < accounts; ++i)
    values += std::string(i ? "," : "") + "('desk" + std::to_string(i) + "'," + stored + ",'','',0)";
  auto& sql = hub.db().sql();
  if (!sql.exec("INSERT INTO ecs_admin_user (user_name, password, action_list, nav_list, agency_id) VALUES " + values) ||
      !sql.exec("INSERT INTO ecs_order_info (order_id, order_sn, consignee, province, city, district, add_time) "
                "VALUES (1, '2012010301', 'x', 2, 52, 500, 1)")) {
    std::cerr << sql.error() << "\n";
    return 1;
  }
  std::cout << "ready " << hub.service().deskPort() << " " << hub.service().newOrderPort() << " "
            << hub.service().tlsPort() << " " << hub.tlsFingerprint() << std::endl;
  while (std::getchar() != EOF) {
  }
  return 0;
}
