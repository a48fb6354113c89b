#include "FolderChooser.h"

#include "DialogPlacement.h"
#include "FileDialogColumns.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QString>
#include <QToolButton>

bool selectDirectory(const QString& caption, QString& directory, QWidget* parent)
{
    if (!QFileInfo(directory).isDir())
        directory.clear();
    // Qt's own dialog rather than the desktop's: only it can be placed, and
    // only it can be kept from changing the file system.
    QFileDialog dialog(parent, caption);
    dialog.setFileMode(QFileDialog::Directory);
    // The program writes nothing but the file the user names when saving, so
    // the chooser creates, renames and deletes nothing either. ReadOnly is
    // what forbids it; without the button the dialog does not offer it.
    dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::ReadOnly | QFileDialog::DontUseNativeDialog);
    if (auto* newFolder = dialog.findChild<QToolButton*>(QStringLiteral("newFolderButton")))
        newFolder->hide();
    // Nothing chosen yet: Windows' folder browser then has nothing selected
    // at the top of its tree; the counterpart here is the home folder, not
    // the process's working folder or wherever some dialog was last.
    dialog.setDirectory(directory.isEmpty() ? QDir::homePath() : directory);
    fitFileDialogColumns(dialog);
    placeOnMainWindowMonitor(&dialog, parent);

    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QString chosen = dialog.selectedFiles().value(0);
    if (chosen.isEmpty())
        return false;
    // cleanPath drops a trailing separator but keeps a root's own.
    directory = QDir::toNativeSeparators(QDir::cleanPath(chosen));
    return true;
}

bool chooseListingFolder(QString& directory, QWidget* parent)
{
    return selectDirectory(QStringLiteral("フォルダーを選択する。"), directory, parent);
}
