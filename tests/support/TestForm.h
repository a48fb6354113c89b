#pragma once
// The real main window with its two dialogs answered by the test, so that no
// test ever blocks on a modal dialog. An empty answer is a cancel.

#include "Unit1.h"

class TestForm : public TForm1 {
public:
    TestForm() = default;
    explicit TestForm(const ListingFeed::Tuning& feedTuning) : TForm1(feedTuning, nullptr) {}

    // What the next folder chooser / save dialog returns; empty cancels.
    QString folderAnswer;
    QString saveAnswer;
    // What the next export dialog returns; empty cancels.
    QString exportAnswer;
    listing::ListingFormat exportFormatAnswer = listing::ListingFormat::Json;
    int exportAsks = 0;
    // What the next 比較… dialog returns; empty cancels.
    QString compareAnswer;
    int compareAsks = 0;
    // What each dialog was last offered, and how often it was shown.
    QString folderOffered;
    QString saveOffered;
    int folderAsks = 0;
    int saveAsks = 0;
    // The answer to "変更を保存しますか？" and how often it was asked. The
    // default lets a new listing replace text the test put in the box.
    QMessageBox::StandardButton saveChangesAnswer = QMessageBox::Discard;
    int saveChangesAsks = 0;

protected:
    bool chooseFolder(QString& path) override
    {
        ++folderAsks;
        folderOffered = path;
        if (folderAnswer.isEmpty())
            return false;
        path = folderAnswer;
        return true;
    }

    bool chooseSaveFile(QString& path) override
    {
        ++saveAsks;
        saveOffered = path;
        if (saveAnswer.isEmpty())
            return false;
        path = saveAnswer;
        return true;
    }

    bool chooseExportFile(QString& path, listing::ListingFormat& format) override
    {
        ++exportAsks;
        if (exportAnswer.isEmpty())
            return false;
        path = exportAnswer;
        format = exportFormatAnswer;
        return true;
    }

    bool chooseListingToCompare(QString& path) override
    {
        ++compareAsks;
        if (compareAnswer.isEmpty())
            return false;
        path = compareAnswer;
        return true;
    }

    QMessageBox::StandardButton askSaveChanges() override
    {
        ++saveChangesAsks;
        return saveChangesAnswer;
    }
};
