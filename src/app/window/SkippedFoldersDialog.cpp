#include "SkippedFoldersDialog.h"

#include "ListingStatus.h"
#include "ReportText.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

SkippedFoldersDialog::SkippedFoldersDialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("SkippedFolders"));
    setWindowTitle(QStringLiteral("開けなかったフォルダー"));
    resize(kInitialWidth, 320);

    summary_ = new QLabel(this);
    list_ = new QTreeWidget(this);
    list_->setColumnCount(2);
    list_->setHeaderLabels({QStringLiteral("フォルダー"), QStringLiteral("理由")});
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // A path or a reason cut short says nothing: both columns take the width
    // of their longest text, and a scroll bar brings the rest into view.
    list_->setTextElideMode(Qt::ElideNone);
    list_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list_->header()->setStretchLastSection(false);
    list_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);

    // The paths are for pasting into a terminal or a report.
    copyAction_ = new QAction(QStringLiteral("コピー"), list_);
    copyAction_->setObjectName(QStringLiteral("copyAction"));
    copyAction_->setShortcut(QKeySequence::Copy);
    copyAction_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(copyAction_, &QAction::triggered, this, [this] { QApplication::clipboard()->setText(rowsAsText()); });
    list_->addAction(copyAction_);
    list_->setContextMenuPolicy(Qt::ActionsContextMenu);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(summary_);
    layout->addWidget(list_);
    layout->addWidget(buttons);
}

void SkippedFoldersDialog::setFolders(const std::vector<listing::SkippedRecord>& folders, std::uint64_t total)
{
    QString text = status::skipped(total);
    if (total > folders.size())
        text += QStringLiteral("（最初の %1 件を表示）").arg(status::count(folders.size()));
    summary_->setText(text);

    list_->clear();
    QList<QTreeWidgetItem*> rows;
    rows.reserve(static_cast<qsizetype>(folders.size()));
    for (const listing::SkippedRecord& folder : folders) {
        // The walk keeps undecodable bytes out of the path; it reads as UTF-8.
        const QString reason = QString::fromStdString(listing::skipReasonText(folder.reason, folder.error));
        rows.append(new QTreeWidgetItem(QStringList{QString::fromUtf8(folder.path), reason}));
    }
    list_->addTopLevelItems(rows);
    if (!isVisible())
        fitWidthToRows();
}

void SkippedFoldersDialog::fitWidthToRows()
{
    // Wide enough for the longest path and reason where the screen allows,
    // so that the scroll bar is needed only where it must be; never narrower
    // than the dialog's first size, nor changed under the user once shown.
    const QFontMetrics metrics(list_->font());
    const int margin = list_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list_) + 1;
    int rows = 0;
    for (int column = 0; column < list_->columnCount(); ++column) {
        int widest = list_->header()->sectionSizeHint(column);
        for (int row = 0; row < list_->topLevelItemCount(); ++row)
            widest = qMax(widest, metrics.horizontalAdvance(list_->topLevelItem(row)->text(column)) + 2 * margin);
        rows += widest;
    }
    const QMargins around = layout()->contentsMargins();
    const int wanted = rows + 2 * list_->frameWidth() + list_->verticalScrollBar()->sizeHint().width()
        + around.left() + around.right();
    const QScreen* on = parentWidget() ? parentWidget()->screen() : screen();
    const int most = on ? on->availableGeometry().width() * 9 / 10 : wanted;
    resize(qBound(kInitialWidth, wanted, qMax(kInitialWidth, most)), height());
}

QString SkippedFoldersDialog::rowsAsText() const
{
    QStringList lines;
    const bool all = list_->selectedItems().isEmpty();
    for (int row = 0; row < list_->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = list_->topLevelItem(row);
        if (all || item->isSelected())
            lines << item->text(0) + u'\t' + item->text(1);
    }
    return lines.join(u'\n');
}
