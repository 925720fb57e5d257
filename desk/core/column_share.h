#pragma once
// ColumnShare: the list's shown columns share a wider or narrower view in
// the proportions they have, so a bigger window shows more of each.
class QHeaderView;

namespace desk {

class ColumnShare {
 public:
  explicit ColumnShare(QHeaderView& header) : header_(header) {}
  // The list is now `width` pixels wide: the shown sections are scaled by
  // the change since the last call (the first call only notes the width).
  void fit(int width);
  // The sections were set for `width` (restored): noted, nothing scaled.
  void widthIs(int width) { width_ = width; }

 private:
  QHeaderView& header_;
  int width_ = 0;
};


}  // namespace desk
