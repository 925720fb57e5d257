#pragma once
// CourierCodeTable: the courier names the desk stores with an order and the
// codes the tracking service knows them by.
#include <QString>
#include <span>

namespace desk {

struct CourierCode {
  const char* name;  // as the courier list and the order's 快递公司 spell it
  const char* code;  // the service's "com" value
};

// In lookup order; no name occurs twice.
std::span<const CourierCode> courierCodeTable();

// Whole texts compared exactly (case matters, no trimming); an unknown name
// gives the empty code.
QString courierCode(const QString& courierName);

}  // namespace desk
