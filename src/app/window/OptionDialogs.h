#pragma once
// The small dialogs of the listing options. Each returns the new value, or
// nothing when the user cancels.

#include <QString>

#include <optional>

class QWidget;

// 除外: one line of name patterns separated by ";".
std::optional<QString> askExcludeLine(QWidget* parent, const QString& current);
// 含める: one line of name patterns separated by ";", as 除外's.
std::optional<QString> askIncludeLine(QWidget* parent, const QString& current);
// 深さの上限: levels listed below the root, 0 for no limit.
std::optional<unsigned> askDepthLimit(QWidget* parent, unsigned current);
