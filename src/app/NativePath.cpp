/*
 * Both directions choose their encoding by the same compile-time switch, so changing one branch
 * means changing its counterpart.
 */
#include "NativePath.h"

#include <QFile>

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
    // fromRawData makes no copy: view is valid only while the caller's bytes are.
    const QByteArray view = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
#ifdef _WIN32
    return QString::fromUtf8(view);
#else
    return QFile::decodeName(view);
#endif
}
