#pragma once
// The main window: the option row with the two command buttons above the
// text box that shows the listing.

#include "LinePaths.h"
#include "ListedNames.h"
#include "ListingFeed.h"
#include "SaveDialog.h"
#include "WindowOptions.h"

#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <optional>
#include <string>

class ColumnTabStops;
class FindBar;
class ListingComparison;
class ListingExport;
class ListingFind;
class QCheckBox;
class QFrame;
class QPushButton;
class QRadioButton;
class ListingMemo;
class MainMenu;
class SkippedFoldersDialog;
class SpinEdit;
class StatusLine;

class TForm1 : public QWidget {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The controls, in the designed order. The window owns them.
    QFrame* Panel1 = nullptr;
    ListingMemo* Memo1 = nullptr;
    QPushButton* Button1 = nullptr;
    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    SpinEdit* SpinEdit1 = nullptr;
    QPushButton* Button3 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    SaveDialog SaveDialog1;
    QCheckBox* DirOnly = nullptr;

    // --- Menu bar, options and edits kept (window extensions) ---
    // The menu bar sits above the designed client area, which holds Panel1
    // and Memo1 exactly as designed; the window is taller by the menu only.
    MainMenu* MainMenu1 = nullptr;
    QWidget* ClientArea = nullptr;

    // Designed client size, in pixels at 96 DPI.
    static constexpr int kClientWidth = 737;
    static constexpr int kClientHeight = 533;
    static constexpr int kPanelHeight = 57;
    // The status line at the bottom of the client area; the text box gives
    // up this much of its designed height.
    static constexpr int kStatusHeight = 20;

    // The status line's whole text (without its link markup), as its
    // tooltip holds it.
    QString statusText() const;
    // The list of folders not entered, once the status line has opened it.
    SkippedFoldersDialog* skippedFoldersDialog() const;

    // The find bar over the bottom of the text box, and what it finds.
    FindBar* findBar() const { return findBar_; }
    ListingFind* finder() const { return find_; }
    // Where the caret's line stands: the folder that holds its entry and the
    // entry's path, shown at the status line's right end (shortened in the
    // middle where the line is too narrow, as shownWherePath says).
    const LinePath& wherePath() const { return where_; }
    QString shownWherePath() const;
    LinePaths* linePaths() const { return paths_; }

    // Lists folder (an existing folder's full path) as if it had been
    // chosen in the folder chooser: APath and the last folder become folder,
    // the box is emptied, the root line written and the walk started with a
    // copy of the window's options. Throws UserError when the walk's thread
    // cannot be made.
    void listFolder(const QString& folder);
    // Asks about unsaved edits first (see confirmDiscardEdits), then lists
    // folder, or says that it is not a folder.
    void openFolder(const QString& folder);
    bool isListing() const;
    // The export started by エクスポート… (one at a time).
    ListingExport* listingExport() const { return export_; }

    // The options of the next listing and the last folder listed. The
    // option row shows them and writes into them; so does the menu.
    WindowOptions& options() { return options_; }
    const WindowOptions& options() const { return options_; }

    // Places the window before it is first shown, instead of centring it.
    void setInitialFrame(const QRect& frame);

    // 表示 > 等幅フォント, as wished (and kept in the settings); the box
    // draws in it where its family is installed (ListingMemo::isMonospace).
    void setMonospaceFont(bool on);
    bool monospaceFont() const;

    // When the user has edited the text since the last listing or save,
    // asks "変更を保存しますか？". True when the text may go: saved, nothing
    // to save, or 破棄; false for キャンセル or a save that did not happen.
    bool confirmDiscardEdits();

public slots:
    // "フォルダー選択": starts a listing.
    void Button1Click();
    // "保存": saves the listing.
    void Button3Click();
    // エクスポート…: writes the last listed folder, with the current options,
    // to a file in the format the user picks, while the window goes on.
    void exportListing();
    // 比較…: a saved JSON listing the user picks, compared with its folder
    // as it is now; the changes replace the text box's text as they come.
    void compareWithListing();
    // Stops a running listing; the lines so far stay and the status line
    // says so. 中止 in the menu, Esc in the window.
    void cancelListing();
    // 再作成: lists the last folder again with the current options.
    void relist();
    // Opens (or raises) the list of folders the listing did not enter.
    void showSkippedFolders();
    // 検索…: the find bar with the selection, or the word at the caret.
    void openFind();
    // 次を検索, 前を検索.
    void findNext();
    void findPrevious();
    // パスをコピー: the caret line's path to the clipboard.
    void copyPath();
    // フォルダーを開く: the folder holding the caret line's entry, in the
    // desktop's file manager. Throws UserError when it is gone or no
    // handler takes it.
    void openContainingFolder();

protected:
    // A window whose listings are handed over in other proportions, for
    // tests that need a walk held back or batches of a given size.
    TForm1(const ListingFeed::Tuning& feedTuning, QWidget* parent);

    // Asks the user for a folder, starting from path; on confirm writes the
    // choice into path and returns true.
    virtual bool chooseFolder(QString& path);
    // Asks the user for the file to save to, offering path (the last
    // confirmed choice); on confirm writes the choice into path and returns
    // true.
    virtual bool chooseSaveFile(QString& path);
    // Asks for the file and type to export to, offering the last ones; on
    // confirm writes them into path and format and returns true.
    virtual bool chooseExportFile(QString& path, listing::ListingFormat& format);
    // Asks "変更を保存しますか？"; the answer is Save, Discard or Cancel.
    virtual QMessageBox::StandardButton askSaveChanges();
    // Asks for the saved JSON listing to compare; on confirm writes it into
    // path and returns true.
    virtual bool chooseListingToCompare(QString& path);

    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Throws UserError, before anything changes, when the options ask for
    // what no listing can do at once (an indent past the cap).
    void refuseUnlistableOptions() const;
    void layOut();
    void fitCaptions();
    void listingEnded();
    // An option changed: a finished, unedited listing is made again with
    // it; over edits, or after a stopped or failed listing, the status line
    // says that F5 applies it.
    void applyChangedOptions();
    void updateWherePath();
    // Brings the option row and the menu in line with the options.
    void showOptions();
    // Tells the menu whether a listing runs.
    void showListingState();
    // Menu bar and minimum size (window extensions).
    int menuHeight() const;
    void updateMinimumSize();
    // The save command; false when nothing was saved.
    bool saveWithDialog();
    void exportEnded();
    void comparisonProgressed();
    void comparisonEnded();

    // The settings of the current listing. APath, the root: the options'
    // last folder, which the settings file restores and the folder chooser
    // offers next time. Aspace, the indent unit the walk is given (UTF-8),
    // by which the caret line's path reads the listing's levels. The walk
    // gets its own copies when it starts. (The walk counts levels from the
    // root itself, so no base depth is kept.)
    QString APath() const { return options_.lastFolder(); }
    std::string Aspace;
    // The options the text box's listing was made with, once there is one.
    std::optional<listing::ListingOptions> listedOptions_;

    // Runs one walk at a time and brings its lines into Memo1; destroyed with
    // the window, which stops the walk first.
    ListingFeed* feed_ = nullptr;
    // Writes exports beside the listing; the last file and type offered again.
    ListingExport* export_ = nullptr;
    QString exportPath_;
    listing::ListingFormat exportFormat_ = listing::ListingFormat::Lines;
    // 比較…: one comparison at a time; the last listing chosen offered again.
    ListingComparison* comparison_ = nullptr;
    QString comparedPath_;

    // Not a designed control: says what the listing is doing and what the
    // last save wrote, with the caret line's path at its right end.
    StatusLine* statusLine_ = nullptr;
    QPointer<SkippedFoldersDialog> skippedDialog_;

    // Find and where-am-I (window extensions).
    ListingFind* find_ = nullptr;
    // Lines the size and date columns up in sight, while a listing has them.
    ColumnTabStops* columns_ = nullptr;
    FindBar* findBar_ = nullptr;
    LinePaths* paths_ = nullptr;
    ListedNames* listedNames_ = nullptr;
    LinePath where_;
    // Gathers caret moves and edits into one look at the caret's line.
    QTimer whereTimer_;

    bool placed_ = false;

    // The one place the options live; the controls and the menu mirror it.
    WindowOptions options_;
};

// The main window, created at start-up.
extern TForm1* Form1;

// Where a window of frameSize goes when first shown: centred on the desktop
// that all screens form together, but never left of or above its top-left
// corner.
QPoint centredOnDesktop(const QRect& desktop, const QSize& frameSize);
