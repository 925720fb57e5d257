#pragma once
// Report-mode lists with the narrow cell margins of the shop's PCs, so the
// designed column widths show 13-digit order numbers whole.
class QAbstractItemView;

namespace desk {

void useNarrowCellMargins(QAbstractItemView* view);

}  // namespace desk
