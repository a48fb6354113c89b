#pragma once
// The small dialogs of the listing options. Each returns the new value, or
// nothing when the user cancels.

#include <QString>

#include <optional>

class QWidget;

// 除外: one line of name patterns separated by ";", and whether they match
// without regard to case (大文字と小文字を区別しない).
struct ExcludeAnswer {
    QString line;
    bool ignoreCase = false;
};
std::optional<ExcludeAnswer> askExcludeLine(QWidget* parent, const ExcludeAnswer& current);
// 含める: one line of name patterns separated by ";", as 除外's.
std::optional<QString> askIncludeLine(QWidget* parent, const QString& current);
// 深さの上限: levels listed below the root, 0 for no limit.
std::optional<unsigned> askDepthLimit(QWidget* parent, unsigned current);
// 項目数の上限: the entries a folder may hold and still be listed whole, 0
// for no limit.
std::optional<unsigned> askFileLimit(QWidget* parent, unsigned current);
