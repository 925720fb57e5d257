#pragma once
// What the desk's file exports share around their dialogs.
#include <QString>

namespace desk {

// The dialog's first folder: the last one, else the user's documents folder,
// else the home folder. A folder that does not exist would open the dialog in
// the working directory, the program's own, which an update may replace.
QString startFolder(const QString& lastFolder);

// The wait cursor while an export blocks the desk.
class BusyCursor {
 public:
  BusyCursor();
  ~BusyCursor();
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace desk
