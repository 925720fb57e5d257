#pragma once
// Answers the save dialog of the delivery note from inside its event loop.
#include <QFileDialog>
#include <functional>

namespace desk::test {

// Runs `answer` on the modal QFileDialog as soon as it is up.
void whenSaveDialogOpens(QObject* context, std::function<void(QFileDialog&)> answer);

// Accepts the dialog with `path` typed into it.
void acceptSaveDialog(QFileDialog& dialog, const QString& path);

}  // namespace desk::test
