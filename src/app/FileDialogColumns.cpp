#include "FileDialogColumns.h"

#include <QDateTime>
#include <QFileDialog>
#include <QHeaderView>
#include <QLocale>
#include <QTreeView>

namespace {

// The list's columns: name, size, type, date modified.
constexpr int kDateColumn = 3;

} // namespace

void fitFileDialogColumns(QFileDialog& dialog)
{
    auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!tree || tree->header()->count() <= kDateColumn)
        return;
    // The list writes dates in the system locale's short format; two-digit
    // day, month, hour and minute make the widest of them.
    const QString widest = QLocale::system().toString(QDateTime(QDate(2026, 12, 28), QTime(23, 59)),
                                                      QLocale::ShortFormat);
    const QFontMetrics metrics = tree->fontMetrics();
    // Room for the sort arrow and the cell's margins besides the text.
    const int wanted = metrics.horizontalAdvance(widest) + 4 * metrics.averageCharWidth();
    QHeaderView* header = tree->header();
    if (header->sectionSize(kDateColumn) < wanted)
        header->resizeSection(kDateColumn, wanted);
}
