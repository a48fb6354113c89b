/*
 * Converts paths between QString and the file system's bytes, and asks what such a path leads to.
 * On POSIX both kind queries end in nativeKind(), which works on the bytes, so a name that doesn't
 * survive decoding can still be found.
 */
#include "NativePath.h"

#include <QFile>
#include <QFileInfo>

#ifndef _WIN32
#include "LongPathOpen.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

QByteArray nativePath(const QString& path)
{
#ifdef _WIN32
    return path.toUtf8();
#else
    return QFile::encodeName(path);
#endif
}

std::string nativePathString(const QString& path)
{
    const QByteArray bytes = nativePath(path);
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QString fromNativePath(std::string_view bytes)
{
    // fromRawData() copies nothing: the view borrows the caller's bytes, and the decoded QString
    // then owns its text.
    const QByteArray view = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
#ifdef _WIN32
    return QString::fromUtf8(view);
#else
    return QFile::decodeName(view);
#endif
}

#ifndef _WIN32
namespace {
// What native bytes lead to, a piece at a time past PATH_MAX.
PathKind nativeKind(const char* bytes)
{
    // O_PATH needs no read permission on the target itself, so an unreadable folder still counts
    // as one.
    const int fd = platform::openLongPath(AT_FDCWD, bytes, O_PATH | O_CLOEXEC);
    if (fd < 0)
        return PathKind::Missing;
    struct stat st = {};
    const bool folder = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    ::close(fd);
    return folder ? PathKind::Folder : PathKind::Other;
}
} // namespace
#endif

PathKind pathKind(const QString& path)
{
#ifdef _WIN32
    const QFileInfo info(path);
    return info.isDir() ? PathKind::Folder : info.exists() ? PathKind::Other : PathKind::Missing;
#else
    // The temporary array lives until the full expression ends, so the pointer stays valid
    // throughout the call.
    return nativeKind(nativePath(path).constData());
#endif
}

bool isNativeFolder(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return false;
#ifdef _WIN32
    return QFileInfo(QString::fromUtf8(bytes)).isDir();
#else
    return nativeKind(bytes.constData()) == PathKind::Folder;
#endif
}

QUrl nativeFolderUrl(const QByteArray& bytes)
{
#ifdef _WIN32
    return QUrl::fromLocalFile(QString::fromUtf8(bytes));
#else
    // Percent-encoded, the bytes stay as they are (QUrl keeps a sequence
    // that is not UTF-8 encoded); a valid name gives what fromLocalFile
    // gives.
    const QString text = QFile::decodeName(bytes);
    // The round trip shows whether decoding lost anything. In a UTF-8 locale a name holding the
    // lone byte FF may not come back equal; it is then written as %FF, with slashes kept as
    // separators.
    if (QFile::encodeName(text) == bytes)
        return QUrl::fromLocalFile(text);
    return QUrl::fromEncoded("file://" + bytes.toPercentEncoding("/"), QUrl::StrictMode);
#endif
}
