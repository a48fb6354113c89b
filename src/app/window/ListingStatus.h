#pragma once
// The texts of the status line under the listing: what a listing is doing,
// how it ended, and what the last save wrote. Counts are lines below the
// root line; times are the listing's own.

#include "ListingJob.h"
#include "ListingOptions.h"

#include <QString>

#include <cstdint>

namespace status {

// "一覧を作成中… 12,345 件（フォルダー 1,234）3.2 秒"
QString running(const listing::ListingProgress& progress, qint64 elapsedMs);
// "完了: 1,000 件（フォルダー 50、ファイル 950）0.8 秒"
QString finished(const listing::ListingProgress& progress, qint64 elapsedMs);
// "中止: 12,345 件 3.2 秒": the lines that are in the box.
QString cancelled(std::uint64_t linesShown, qint64 elapsedMs);
// "失敗: <reason>"
QString failed(const QString& reason);
// "開けなかったフォルダー 3 件"
QString skipped(std::uint64_t count);
// "保存しました: PATH（N 行）"
QString saved(const QString& path, qint64 lines);
// "一覧の作成中に保存しました: ここまで N 行（PATH）"
QString savedDuringListing(const QString& path, qint64 lines);
// "エクスポート中… 12,345 件"
QString exporting(std::uint64_t entries);
// "エクスポートしました: PATH"
// Esc during an export: the file is left as it was.
QString exportCancelled();
QString exported(const QString& path);
// --- 比較… ---
// "比較中… 追加 A、削除 D、変更 C", then "比較しました: 追加 A、削除 D、変更 C";
// Esc: "比較を中止しました".
QString comparing(const QString& totals);
QString compared(const QString& totals);
QString compareCancelled();
// --- end of 比較… ---
// "保存できませんでした（テキストはそのままです）"
QString saveFailed();
// "表示の変更は F5（再作成）で反映されます": an option changed while the text
// holds edits, which a new listing would drop.
QString relistToApply();

// What a listing's options leave out or put in another order, where they
// are not the defaults: "名前順・除外 3 件・深さ 2", then the file system,
// link, case (with patterns), hidden and ignore-file choices as the 表示
// menu names them; empty for the defaults.
// Options kept from an earlier run cut today's listing as silently as ones
// set a minute ago, so the status line names them at every listing.
QString listingOptions(const listing::ListingOptions& options);
// An order's name as 並び順 offers it: "名前順", "サイズ順", "更新日時順".
QString orderName(listing::NameOrder order);

// After the caret line's path where a line on its way was edited since the
// listing wrote it, so that the path comes from the text.
QString fromEditedText();

// 12345 -> "12,345"
QString count(std::uint64_t n);
// 3210 -> "3.2 秒"
QString seconds(qint64 ms);

} // namespace status
