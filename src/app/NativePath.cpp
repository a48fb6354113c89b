#include "NativePath.h"

#include <QFile>
#include <QFileInfo>

#ifndef _WIN32
#include <sys/stat.h>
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

bool isNativeFolder(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return false;
#ifdef _WIN32
    return QFileInfo(QString::fromUtf8(bytes)).isDir();
#else
    struct stat st {};
    return ::stat(bytes.constData(), &st) == 0 && S_ISDIR(st.st_mode);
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
    if (QFile::encodeName(text) == bytes)
        return QUrl::fromLocalFile(text);
    return QUrl::fromEncoded("file://" + bytes.toPercentEncoding("/"), QUrl::StrictMode);
#endif
}
