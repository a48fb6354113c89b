#include "FolderChooser.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QString>

bool selectDirectory(const QString& caption, QString& directory, QWidget* parent)
{
    if (!QFileInfo(directory).isDir())
        directory.clear();
    const QString chosen = QFileDialog::getExistingDirectory(
        parent, caption, directory, QFileDialog::ShowDirsOnly);
    if (chosen.isEmpty())
        return false;
    // cleanPath drops a trailing separator but keeps a root's own.
    directory = QDir::toNativeSeparators(QDir::cleanPath(chosen));
    return true;
}
