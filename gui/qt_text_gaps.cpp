#include "gui/qt_text_gaps.h"

#include <QDateTime>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QMessageBox>
#include <QSpacerItem>
#include <cstring>

namespace gui {
namespace {

struct Gap {
  const char* context;
  const char* source;
  const char16_t* text;
};

constexpr Gap kGaps[] = {
    {"QAbstractFileIconProvider", "Folder", u"文件夹"},
    {"QAbstractFileIconProvider", "File", u"文件"},
    {"QAbstractFileIconProvider", "Drive", u"驱动器"},
    {"QAbstractFileIconProvider", "%1 File", u"%1 文件"},
    {"QAbstractFileIconProvider", "Shortcut", u"快捷方式"},
};

// The file system model's columns: name, size, type, date modified.
constexpr int kSizeColumn = 1;
constexpr int kDateColumn = 3;

class LocalisedFiles final : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  QVariant data(const QModelIndex& index, int role) const override {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (role != Qt::DisplayRole || !files || (index.column() != kSizeColumn && index.column() != kDateColumn))
      return QIdentityProxyModel::data(index, role);
    const QFileInfo info = files->fileInfo(mapToSource(index));
    if (index.column() == kDateColumn) return QLocale().toString(info.lastModified(), QLocale::ShortFormat);
    return info.isDir() ? QString() : QLocale().formattedDataSize(info.size());
  }
};

constexpr char kDone[] = "gui_chinese_dialog";

}  // namespace

QString QtTextGaps::translate(const char* context, const char* sourceText, const char*, int) const {
  if (!context || !sourceText) return {};
  for (const Gap& gap : kGaps)
    if (std::strcmp(gap.context, context) == 0 && std::strcmp(gap.source, sourceText) == 0)
      return QString::fromUtf16(gap.text);
  return {};
}

bool ChineseDialogs::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Polish || watched->property(kDone).toBool()) return false;
  if (auto* dialog = qobject_cast<QFileDialog*>(watched)) {
    dialog->setProperty(kDone, true);
    if (!dialog->proxyModel()) dialog->setProxyModel(new LocalisedFiles(dialog));
  } else if (auto* box = qobject_cast<QMessageBox*>(watched)) {
    box->setProperty(kDone, true);
    // The window manager cuts a title that does not fit the box: the box is
    // made wide enough for it and the frame's buttons beside it.
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
      const int width = box->fontMetrics().horizontalAdvance(box->windowTitle()) + 160;
      grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                    grid->columnCount());
    }
  }
  return false;
}

}  // namespace gui
