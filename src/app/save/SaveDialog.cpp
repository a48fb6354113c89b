#include "SaveDialog.h"

#include "DialogPlacement.h"
#include "FileDialogColumns.h"
#include "NativePath.h"
#include "PathLimits.h"

#include <QDir>
#include <QFileDialog>

bool SaveDialog::Execute(QWidget* parent)
{
    // Qt's own dialog rather than the desktop's: only it can be placed and
    // keeps the options below on every desktop.
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOptions(QFileDialog::DontConfirmOverwrite | QFileDialog::DontUseNativeDialog);
    if (!FileName.isEmpty())
        dialog.selectFile(FileName);
    return runSaveFileDialog(dialog, parent, FileName);
}

bool runSaveFileDialog(QFileDialog& dialog, QWidget* parent, QString& path)
{
    fitFileDialogColumns(dialog);
    placeOnMainWindowMonitor(&dialog, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return false;
    // Qt's dialog answers with "/"; the path is shown and reported as the
    // system writes it ("\" on Windows).
    const QString native = QDir::toNativeSeparators(chosen.first());
    const QByteArray bytes = nativePath(native);
    if (platform::pathExceedsSystemLimit(std::string_view(bytes.constData(), size_t(bytes.size()))))
        return false;
    path = native;
    return true;
}
