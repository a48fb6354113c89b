/*
 * Builds the Japanese texts that report how a listing, a save, an export or a comparison is going
 * or has ended. The functions only format: they take the numbers or names they need and return a
 * new QString, and the one object kept between calls is the locale in count(). Counts go through
 * count() and times through seconds(), so that they have the same form across the texts.
 */
#include "ListingStatus.h"

#include <QLocale>
#include <QStringList>

namespace status {

QString count(std::uint64_t n)
{
    // Digits grouped by three with commas, as Japanese text writes them,
    // whatever the user's locale.
    static const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    return japanese.toString(static_cast<qulonglong>(n));
}

QString seconds(qint64 ms)
{
    // Dividing as double keeps the tenths, and one decimal is rounded: 3210 ms reads 3.2 and 3260
    // ms reads 3.3. QString::number writes a point whatever the locale is.
    return QString::number(static_cast<double>(ms) / 1000.0, 'f', 1) + QStringLiteral(" 秒");
}

QString running(const listing::ListingProgress& p, qint64 elapsedMs)
{
    // The first number is folders and files together: 1,234 folders and 11,111 files read 12,345.
    return QStringLiteral("一覧を作成中… %1 件（フォルダー %2）%3")
        .arg(count(p.folders + p.files), count(p.folders), seconds(elapsedMs));
}

QString finished(const listing::ListingProgress& p, qint64 elapsedMs)
{
    return QStringLiteral("完了: %1 件（フォルダー %2、ファイル %3）%4")
        .arg(count(p.folders + p.files), count(p.folders), count(p.files), seconds(elapsedMs));
}

QString cancelled(std::uint64_t linesShown, qint64 elapsedMs)
{
    return QStringLiteral("中止: %1 件 %2").arg(count(linesShown), seconds(elapsedMs));
}

QString failed(const QString& reason)
{
    return QStringLiteral("失敗: %1").arg(reason);
}

QString skipped(std::uint64_t n)
{
    return QStringLiteral("開けなかったフォルダー %1 件").arg(count(n));
}

QString saved(const QString& path, qint64 lines)
{
    // One arg() call with both values fills the markers in a single pass, so a path that itself
    // contains %2 stays as it is. Chained calls would put the count into such a path.
    return QStringLiteral("保存しました: %1（%2 行）").arg(path, count(static_cast<std::uint64_t>(lines)));
}

QString savedDuringListing(const QString& path, qint64 lines)
{
    // The count is %1 and the path %2 here, the other way round from saved(), so the arguments are
    // swapped as well.
    return QStringLiteral("一覧の作成中に保存しました: ここまで %1 行（%2）")
        .arg(count(static_cast<std::uint64_t>(lines)), path);
}

QString saveFailed()
{
    return QStringLiteral("保存できませんでした（テキストはそのままです）");
}

QString relistToApply()
{
    return QStringLiteral("表示の変更は F5（再作成）で反映されます");
}

QString orderName(listing::NameOrder order)
{
    switch (order) {
    case listing::NameOrder::Natural:
        return QStringLiteral("名前順");
    case listing::NameOrder::Size:
        return QStringLiteral("サイズ順");
    case listing::NameOrder::Date:
        return QStringLiteral("更新日時順");
    case listing::NameOrder::Enumeration:
        break;
    }
    // Enumeration leaves the switch by its break and gets its name here.
    return QStringLiteral("列挙順");
}

// The parts are added in a fixed order and joined at the end, so an empty list gives an empty
// string. Size order, reversed, with a limit of 5000 reads "サイズ順・逆順・項目数の上限 5,000".
QString listingOptions(const listing::ListingOptions& options)
{
    QStringList parts;
    if (options.order != listing::NameOrder::Enumeration)
        parts << orderName(options.order);
    if (options.reverse)
        parts << QStringLiteral("逆順");
    if (options.foldersFirst)
        parts << QStringLiteral("フォルダーを先に");
    // 0 stands for no limit, here and for maxDepth below, and adds no part.
    if (options.fileLimit != 0)
        parts << QStringLiteral("項目数の上限 %1").arg(count(options.fileLimit));
    if (!options.excludes.empty())
        parts << QStringLiteral("除外 %1 件").arg(count(options.excludes.size()));
    if (options.maxDepth != 0)
        parts << QStringLiteral("深さ %1").arg(count(options.maxDepth));
    if (!options.includes.empty())
        parts << QStringLiteral("含める %1 件").arg(count(options.includes.size()));
    // What else decides which entries are listed, as the 表示 menu names it.
    if (options.oneFileSystem)
        parts << QStringLiteral("同じファイルシステムだけ");
    // LinkMode::Follow matches neither test and so is not named.
    if (options.links == listing::LinkMode::Once)
        parts << QStringLiteral("リンク（一度だけ入る）");
    else if (options.links == listing::LinkMode::Show)
        parts << QStringLiteral("リンク（入らない）");
    // The case matters only where there are patterns to match.
    if (options.ignoreCase != listing::kIgnoreCaseByDefault && (!options.excludes.empty() || options.gitignore))
        parts << (options.ignoreCase ? QStringLiteral("大文字と小文字を区別しない")
                                     : QStringLiteral("大文字と小文字を区別する"));
    if (options.noHidden)
        parts << QStringLiteral("隠しファイルを除く");
    if (options.gitignore)
        parts << QStringLiteral(".gitignore を守る");
    return parts.join(u'・');
}

QString exporting(std::uint64_t entries)
{
    return QStringLiteral("エクスポート中… %1 件").arg(count(entries));
}

QString exportCancelled()
{
    return QStringLiteral("エクスポートを中止しました（ファイルはそのままです）");
}

// --- 比較… ---
QString comparing(const QString& totals)
{
    return QStringLiteral("比較中… %1").arg(totals);
}

QString compared(const QString& totals)
{
    return QStringLiteral("比較しました: %1").arg(totals);
}

QString compareCancelled()
{
    return QStringLiteral("比較を中止しました");
}
// --- end of 比較… ---

QString exported(const QString& path)
{
    return QStringLiteral("エクスポートしました: %1").arg(path);
}

QString fromEditedText()
{
    return QStringLiteral("（編集された行: テキストから）");
}

} // namespace status
