#pragma once
// The bytes of a saved listing, built independently of the saver: FF FE,
// then UTF-16 little-endian code units.

#include <QByteArray>
#include <QString>

#include <initializer_list>

inline void appendUtf16le(QByteArray& bytes, char16_t unit)
{
    bytes.append(char(unit & 0xFF));
    bytes.append(char(unit >> 8));
}

// FF FE and the given code units.
inline QByteArray bomAndUnits(std::initializer_list<char16_t> units)
{
    QByteArray bytes("\xFF\xFE", 2);
    for (char16_t u : units)
        appendUtf16le(bytes, u);
    return bytes;
}

// FF FE and text's code units, as they stand.
inline QByteArray bomAndText(const QString& text)
{
    QByteArray bytes("\xFF\xFE", 2);
    for (const QChar c : text)
        appendUtf16le(bytes, c.unicode());
    return bytes;
}
