#pragma once
// Paths and names between Qt and the engine. The engine and the save core
// take a name as the file system's own bytes: on POSIX systems the bytes the
// locale gives (QFile::encodeName, which keeps undecodable bytes), on
// Windows UTF-8, which they widen to the system's UTF-16 themselves (the
// ANSI code page that QFile::encodeName gives there cannot hold every
// name).

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <string>
#include <string_view>

QByteArray nativePath(const QString& path);
std::string nativePathString(const QString& path);
QString fromNativePath(std::string_view bytes);

// What a path leads to, links followed, as the listing's walk would open
// it: on POSIX systems a path longer than PATH_MAX too (QFileInfo's stat
// refuses those), a piece at a time.
enum class PathKind { Missing, Folder, Other };
PathKind pathKind(const QString& path);

// Whether bytes (a native path) name a folder, and its file: URL, both from
// the bytes themselves: a name that is not valid in the locale's encoding
// has no text form that finds it.
bool isNativeFolder(const QByteArray& bytes);
QUrl nativeFolderUrl(const QByteArray& bytes);
