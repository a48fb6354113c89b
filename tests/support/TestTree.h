/*
 * Creates files and folders for tests, returning false on failure; a file's parent folder must
 * exist before makeFile.
 */
#pragma once
// Making small fixture trees on disk.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

[[nodiscard]] inline bool makeFile(const QString& path, const QByteArray& content = {})
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

[[nodiscard]] inline bool makeDir(const QString& path)
{
    return QDir().mkpath(path);
}
