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
    const QByteArray view = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
#ifdef _WIN32
    return QString::fromUtf8(view);
#else
    return QFile::decodeName(view);
#endif
}

PathKind pathKind(const QString& path)
{
#ifdef _WIN32
    const QFileInfo info(path);
    return info.isDir() ? PathKind::Folder : info.exists() ? PathKind::Other : PathKind::Missing;
#else
    const int fd = platform::openLongPath(AT_FDCWD, nativePath(path).constData(), O_PATH | O_CLOEXEC);
    if (fd < 0)
        return PathKind::Missing;
    struct stat st = {};
    const bool folder = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    ::close(fd);
    return folder ? PathKind::Folder : PathKind::Other;
#endif
}
