#pragma once
// The folders a listing showed but did not enter, with the reason for each:
// a small window the status line opens.

#include "ListingJob.h"

#include <QDialog>

#include <cstdint>
#include <vector>

class QTreeWidget;
class QLabel;

class SkippedFoldersDialog : public QDialog {
    Q_OBJECT

public:
    explicit SkippedFoldersDialog(QWidget* parent = nullptr);

    // Shows folders (the kept ones) out of total.
    void setFolders(const std::vector<listing::SkippedRecord>& folders, std::uint64_t total);

    // Read by tests: one row per folder, path and reason.
    QTreeWidget* list() const { return list_; }

private:
    QLabel* summary_ = nullptr;
    QTreeWidget* list_ = nullptr;
};
