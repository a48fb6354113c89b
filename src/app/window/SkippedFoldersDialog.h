#pragma once
// The folders a listing showed but did not enter, with the reason for each:
// a small window the status line opens.

#include "ListingJob.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <vector>

class QAction;
class QTreeWidget;
class QLabel;

class SkippedFoldersDialog : public QDialog {
    Q_OBJECT

public:
    explicit SkippedFoldersDialog(QWidget* parent = nullptr);

    // Shows folders (the kept ones) out of total.
    void setFolders(const std::vector<listing::SkippedRecord>& folders, std::uint64_t total);

    // The selected rows, or every row when none is selected, in the list's
    // order: one "path<TAB>reason" line each, as コピー (Ctrl+C) puts them on
    // the clipboard.
    QString rowsAsText() const;

    // Read by tests: one row per folder, path and reason.
    QTreeWidget* list() const { return list_; }
    // コピー, in the list's context menu and on Ctrl+C.
    QAction* copyAction() const { return copyAction_; }

private:
    static constexpr int kInitialWidth = 640;
    void fitWidthToRows();

    QLabel* summary_ = nullptr;
    QTreeWidget* list_ = nullptr;
    QAction* copyAction_ = nullptr;
};
