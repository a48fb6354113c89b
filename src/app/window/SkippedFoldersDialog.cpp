#include "SkippedFoldersDialog.h"

#include "ListingStatus.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

SkippedFoldersDialog::SkippedFoldersDialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("SkippedFolders"));
    setWindowTitle(QStringLiteral("開けなかったフォルダー"));
    resize(640, 320);

    summary_ = new QLabel(this);
    list_ = new QTreeWidget(this);
    list_->setColumnCount(2);
    list_->setHeaderLabels({QStringLiteral("フォルダー"), QStringLiteral("理由")});
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->header()->setStretchLastSection(false);
    list_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    list_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);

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
        rows.append(new QTreeWidgetItem(
            QStringList{QString::fromUtf8(folder.path), status::skipReason(folder.reason, folder.error)}));
    }
    list_->addTopLevelItems(rows);
}
