#pragma once
// The shop's own sender details, from config.ini section [SETUP]. Read at
// every opening of a form so an edited file counts at once; a missing file
// or key gives empty texts.
#include <QString>

#include "desk/core/desk_config.h"

namespace desk {

struct SenderProfile {
  QString name;      // name
  QString company;   // company
  QString address1;  // address1
  QString phone1;    // phone1 (telephone)
  QString phone2;    // phone2 (mobile)
  QString quhao;     // quhao (area code)

  // The keys as the file holds them now.
  static SenderProfile from(const DeskConfig& config);
};

}  // namespace desk
