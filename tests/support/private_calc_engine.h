#pragma once
// LibreOffice Calc engines for tests: each runs on the test's own profile,
// so a test can check that no soffice of it is left.
#include <QString>
#include <functional>
#include <memory>

#include "desk/orders/spreadsheet_calc_engine.h"

namespace desk::test {

// `made` runs each time an engine is made (counting starts, looking at the
// cursor of that moment).
inline SpreadsheetEngineFactory privateCalcEngines(const QString& profileDir, std::function<void()> made = {}) {
  return [profileDir, made]() -> std::unique_ptr<SpreadsheetEngine> {
    if (made) made();
    CalcEngineSettings settings;
    settings.profileDir = profileDir;
    return std::make_unique<CalcSpreadsheetEngine>(settings);
  };
}

}  // namespace desk::test
