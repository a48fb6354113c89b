#include "SaveDialog.h"

#include "DialogPlacement.h"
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
    placeOnMainWindowMonitor(&dialog, parent);

    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return false;
    // Qt's dialog answers with "/"; the path is shown and reported as the
    // system writes it ("\" on Windows).
    const QString path = QDir::toNativeSeparators(chosen.first());
    const QByteArray native = nativePath(path);
    if (platform::pathExceedsSystemLimit(std::string_view(native.constData(), size_t(native.size()))))
        return false;
    FileName = path;
    return true;
}
