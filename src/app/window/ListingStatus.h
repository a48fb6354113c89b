#pragma once
// The texts of the status line under the listing: what a listing is doing,
// how it ended, and what the last save wrote. Counts are lines below the
// root line; times are the listing's own.

#include "ListingJob.h"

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

// A walk's failure as the user reads it, in Japanese where its kind says
// enough: running out of memory, a system error.
QString failureReason(const listing::ListingFailure& failure);

// The reason a folder was not entered, in Japanese whatever the locale.
QString skipReason(listing::SkipReason reason, int error);

// 12345 -> "12,345"
QString count(std::uint64_t n);
// 3210 -> "3.2 秒"
QString seconds(qint64 ms);

} // namespace status
