#include "MonospaceFont.h"

#include <QCoreApplication>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QPainterPath>
#include <QRawFont>

#include <algorithm>
#include <cmath>

namespace {

const QString kD2Coding = QStringLiteral("D2Coding");

// Japanese fonts whose kanji are one em wide, for the kanji D2Coding lacks.
QStringList japaneseFallbacks()
{
    return {QStringLiteral("Noto Sans Mono CJK JP"), QStringLiteral("Noto Sans CJK JP"), QStringLiteral("IPAGothic"),
            QStringLiteral("MS Gothic")};
}

} // namespace

QString monospaceFamily()
{
    QStringList families{kD2Coding};
#ifdef Q_OS_WIN
    // The Windows packages bring the font along beside the program (no
    // Windows font draws box drawing at half the width of kanji).
    static const bool loaded = [] {
        const QDir fonts(QCoreApplication::applicationDirPath() + QStringLiteral("/fonts"));
        for (const QString& file : fonts.entryList({QStringLiteral("*.ttc"), QStringLiteral("*.ttf")}, QDir::Files))
            QFontDatabase::addApplicationFont(fonts.filePath(file));
        return true;
    }();
    (void)loaded;
    families << QStringLiteral("MS Gothic");
#endif
    for (const QString& family : families) {
        if (!QFontDatabase::hasFamily(family))
            continue;
        static const bool substituted = [] {
            QFont::insertSubstitutions(kD2Coding, japaneseFallbacks());
            return true;
        }();
        (void)substituted;
        return family;
    }
    return {};
}

LineTrim joinedBarsTrim(const QFont& font, int ascent, int descent)
{
    const QRawFont raw = QRawFont::fromFont(font);
    const QList<quint32> glyphs = raw.glyphIndexesForString(QStringLiteral("\u2502"));
    if (glyphs.isEmpty() || glyphs.front() == 0)
        return {};
    // The bar's extent about the baseline (y grows downwards).
    const QRectF bar = raw.pathForGlyph(glyphs.front()).boundingRect();
    if (bar.isEmpty())
        return {};
    LineTrim trim;
    trim.ascent = std::min(0, static_cast<int>(std::floor(-bar.top())) - ascent);
    trim.descent = std::min(0, static_cast<int>(std::floor(bar.bottom())) - descent);
    return trim;
}
