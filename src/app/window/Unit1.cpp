#include "Unit1.h"

#include "ColumnTabStops.h"
#include "ErrorReport.h"
#include "ErrorText.h"
#include "FindBar.h"
#include "FolderChooser.h"
#include "FolderDrop.h"
#include "ListingComparison.h"
#include "ListingExport.h"
#include "ListingFeed.h"
#include "ListingFind.h"
#include "ListingJob.h"
#include "ListingMemo.h"
#include "ListingSaver.h"
#include "MainMenu.h"
#include "MonospaceFont.h"
#include "NativePath.h"
#include "RamuletApplication.h"
#include "ChangeWriters.h"
#include "SavedListing.h"
#include "ReportText.h"
#include "SkippedFoldersDialog.h"
#include "SpinEdit.h"
#include "StatusLine.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <system_error>

TForm1* Form1 = nullptr;

namespace {

// Distance of "保存" from the panel's right edge, kept on resize.
constexpr int kButton3Right = TForm1::kClientWidth - (592 + 75);

// Designed widths of the controls whose captions follow their boxes.
constexpr int kRadioButton1Width = 57;
constexpr int kRadioButton2Width = 73;
constexpr int kCheckBox1Width = 97;
constexpr int kDirOnlyWidth = 97;

// Lines a save of the editor's text writes: a last line without its line
// break counts, the empty "line" after a final break does not.
qint64 savedLineCount(QsciScintilla* editor)
{
    const long length = editor->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    if (length == 0)
        return 0;
    const long lines = editor->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT);
    const char last = static_cast<char>(
        editor->SendScintilla(QsciScintillaBase::SCI_GETCHARAT, static_cast<unsigned long>(length - 1)));
    return last == '\n' ? lines - 1 : lines;
}

// The least room kept between "保存" and the control left of it, and the
// least height of the text box, when the window is made small.
constexpr int kMinimumGap = 6;
constexpr int kMinimumMemoHeight = 100;

} // namespace

QPoint centredOnDesktop(const QRect& desktop, const QSize& frameSize)
{
    const int x = desktop.left() + (desktop.width() - frameSize.width()) / 2;
    const int y = desktop.top() + (desktop.height() - frameSize.height()) / 2;
    return {qMax(x, desktop.left()), qMax(y, desktop.top())};
}

TForm1::TForm1(QWidget* parent)
    : TForm1(ListingFeed::Tuning{}, parent)
{
}

TForm1::TForm1(const ListingFeed::Tuning& feedTuning, QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setWindowTitle(QStringLiteral("Ramulet"));
    setWindowIcon(applicationIcon());
    setFont(windowFont());

    // [window extensions] The designed client area, below the menu bar.
    ClientArea = new QWidget(this);
    ClientArea->setObjectName(QStringLiteral("ClientArea"));
    ClientArea->resize(kClientWidth, kClientHeight);

    Panel1 = new QFrame(ClientArea);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::NoFrame);

    Memo1 = new ListingMemo(ClientArea);
    Memo1->setObjectName(QStringLiteral("Memo1"));

    Button1 = new QPushButton(QStringLiteral("フォルダー選択"), Panel1);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(471, 17, 97, 25);

    RadioButton1 = new QRadioButton(QStringLiteral("タブ"), Panel1);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton1->setGeometry(16, 21, kRadioButton1Width, 17);
    RadioButton1->setChecked(true);

    RadioButton2 = new QRadioButton(QStringLiteral("スペース"), Panel1);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    RadioButton2->setGeometry(79, 21, kRadioButton2Width, 17);

    SpinEdit1 = new SpinEdit(Panel1);
    SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
    SpinEdit1->setGeometry(158, 18, 43, 24);
    SpinEdit1->setValue(4);

    Button3 = new QPushButton(QStringLiteral("保存"), Panel1);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button3->setGeometry(592, 17, 75, 25);

    CheckBox1 = new QCheckBox(QStringLiteral("拡張子を除く"), Panel1);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setGeometry(221, 21, kCheckBox1Width, 17);
    CheckBox1->setChecked(true);

    // The fifth character is U+FF0D FULLWIDTH HYPHEN-MINUS, as designed.
    DirOnly = new QCheckBox(QStringLiteral("フォルダ\uFF0Dのみ"), Panel1);
    DirOnly->setObjectName(QStringLiteral("DirOnly"));
    DirOnly->setGeometry(336, 21, kDirOnlyWidth, 17);

    // Enter clicks a focused button, as Space does.
    Button1->setAutoDefault(true);
    Button3->setAutoDefault(true);

    // Only the checked radio button is a tab stop; checking the other moves
    // the stop with it. (Qt alone would make the last focused one the stop.)
    const auto moveRadioTabStop = [this] {
        for (QRadioButton* b : {RadioButton1, RadioButton2})
            b->setFocusPolicy(b->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
    };
    connect(RadioButton1, &QRadioButton::toggled, this, moveRadioTabStop);
    connect(RadioButton2, &QRadioButton::toggled, this, moveRadioTabStop);
    moveRadioTabStop();

    // Panel1 comes first in the window and holds the option row; the text
    // box follows it.
    QWidget::setTabOrder(Button1, RadioButton1);
    QWidget::setTabOrder(RadioButton1, RadioButton2);
    QWidget::setTabOrder(RadioButton2, SpinEdit1);
    QWidget::setTabOrder(SpinEdit1, Button3);
    QWidget::setTabOrder(Button3, CheckBox1);
    QWidget::setTabOrder(CheckBox1, DirOnly);
    QWidget::setTabOrder(DirOnly, Memo1);
    Button1->setFocus();

    // The option row writes what the user sets into the options, and shows
    // whatever changes them (the settings file); each side writes
    // only what differs, so neither echoes the other.
    connect(RadioButton1, &QRadioButton::toggled, &options_, [this](bool tab) {
        options_.setIndent(tab ? listing::IndentStyle::Tab : listing::IndentStyle::Spaces);
    });
    connect(SpinEdit1, &SpinEdit::textChanged, &options_, &WindowOptions::setSpacesText);
    connect(CheckBox1, &QCheckBox::toggled, &options_, &WindowOptions::setStripExtensions);
    connect(DirOnly, &QCheckBox::toggled, &options_, &WindowOptions::setFoldersOnly);

    // The walk reads "拡張子を除く" for every file line; it sees the option
    // through this flag, never through the widget.
    feed_ = new ListingFeed(Memo1, feedTuning, this);
    connect(&options_, &WindowOptions::stripExtensionsChanged, feed_, &ListingFeed::setStripExtensions);
    connect(feed_, &ListingFeed::finished, this, &TForm1::listingEnded);
    connect(feed_, &ListingFeed::cancelled, this, &TForm1::listingEnded);

    statusLine_ = new StatusLine(feed_, ClientArea);
    connect(statusLine_, &StatusLine::skippedFoldersClicked, this, &TForm1::showSkippedFolders);

    // Find and where-am-I: the bar lies over the text box and is no part of
    // the designed layout; the path sits inside the status line's right end.
    find_ = new ListingFind(Memo1, this);
    columns_ = new ColumnTabStops(Memo1, this);
    findBar_ = new FindBar(find_, Memo1, ClientArea);
    paths_ = new LinePaths(Memo1, this);
    // What the listing wrote stays known beside the text, so that the path
    // names the entry on disk (its extension, its bytes) until its line is
    // edited.
    listedNames_ = new ListedNames(Memo1, this);
    paths_->setListedNames(listedNames_);
    feed_->setListedNames(listedNames_);
    whereTimer_.setSingleShot(true);
    whereTimer_.setInterval(0);
    connect(&whereTimer_, &QTimer::timeout, this, &TForm1::updateWherePath);
    connect(Memo1, &QsciScintilla::cursorPositionChanged, &whereTimer_, qOverload<>(&QTimer::start));
    connect(Memo1, &ListingMemo::textAboutToChange, &whereTimer_, qOverload<>(&QTimer::start));

    // Qt's event delivery is not exception-safe: failures of the commands
    // are reported before they could unwind through it.
    connect(Button1, &QPushButton::clicked, this, [this] { reportingErrors([this] { Button1Click(); }); });
    connect(Button3, &QPushButton::clicked, this, [this] { reportingErrors([this] { Button3Click(); }); });

    // [window extensions] Menu bar, dropped folders, kept edits.
    export_ = new ListingExport(this);
    connect(export_, &ListingExport::progressed, this,
            [this] { statusLine_->exportProgressed(export_->entries()); });
    connect(export_, &ListingExport::ended, this, &TForm1::exportEnded);
    comparison_ = new ListingComparison(this);
    connect(comparison_, &ListingComparison::progressed, this, &TForm1::comparisonProgressed);
    connect(comparison_, &ListingComparison::ended, this, &TForm1::comparisonEnded);
    MainMenu1 = new MainMenu(options_, Memo1, this);
    const auto runFromMenu = [this](QAction* action, void (TForm1::*command)()) {
        connect(action, &QAction::triggered, this, [this, command] { reportingErrors([&] { (this->*command)(); }); });
    };
    runFromMenu(MainMenu1->chooseFolderAction, &TForm1::Button1Click);
    runFromMenu(MainMenu1->saveAction, &TForm1::Button3Click);
    runFromMenu(MainMenu1->exportAction, &TForm1::exportListing);
    runFromMenu(MainMenu1->compareAction, &TForm1::compareWithListing);
    runFromMenu(MainMenu1->cancelAction, &TForm1::cancelListing);
    runFromMenu(MainMenu1->relistAction, &TForm1::relist);
    runFromMenu(MainMenu1->findAction, &TForm1::openFind);
    runFromMenu(MainMenu1->findNextAction, &TForm1::findNext);
    runFromMenu(MainMenu1->findPreviousAction, &TForm1::findPrevious);
    runFromMenu(MainMenu1->copyPathAction, &TForm1::copyPath);
    runFromMenu(MainMenu1->openFolderAction, &TForm1::openContainingFolder);
    connect(MainMenu1->quitAction, &QAction::triggered, this, &QWidget::close);
    connect(MainMenu1->monospaceAction, &QAction::triggered, this, &TForm1::setMonospaceFont);
    MainMenu1->showMonospace(false, !monospaceFamily().isEmpty());
    connect(&options_, &WindowOptions::changed, this, &TForm1::showOptions);
    connect(&options_, &WindowOptions::changed, this, &TForm1::applyChangedOptions);
    showOptions();
    auto* drop = new FolderDrop(this);
    drop->watch(this, false);
    drop->watch(Memo1, true);
    drop->watch(Memo1->viewport(), true);
    connect(drop, &FolderDrop::folderDropped, this,
            [this](const QString& folder) { reportingErrors([&] { openFolder(folder); }); });
    resize(kClientWidth, kClientHeight + menuHeight());

    layOut();
    updateMinimumSize();
}

TForm1::~TForm1() = default;

bool TForm1::monospaceFont() const
{
    return Memo1->monospaceWanted();
}

void TForm1::setMonospaceFont(bool on)
{
    Memo1->setMonospace(on);
    // The columns' stops follow the names' widths in the font now drawn.
    columns_->update();
    MainMenu1->showMonospace(on, !monospaceFamily().isEmpty());
}

void TForm1::refuseUnlistableOptions() const
{
    // The spin box takes any number; a larger indent only makes lines
    // nobody reads, at a cost that grows with every level (and past a
    // point, more memory than there is). Both doors share the cap.
    const listing::ListingOptions& o = options_.listingOptions();
    if (o.indent == listing::IndentStyle::Spaces && o.spaces > listing::kMaxSpaces)
        throw UserError(QStringLiteral("スペースの数 %1 は大きすぎます（%2 以下にしてください）")
                            .arg(o.spaces)
                            .arg(listing::kMaxSpaces));
}

void TForm1::Button1Click()
{
    refuseUnlistableOptions();
    // The chooser opens on the last folder only while it still exists.
    if (!QFileInfo(options_.lastFolder()).isDir())
        options_.setLastFolder(QString());
    QString folder = options_.lastFolder();
    if (!chooseFolder(folder))
        return;
    openFolder(folder);
}

void TForm1::openFolder(const QString& folder)
{
    refuseUnlistableOptions();
    // A root of any length, as the walk opens it.
    if (const PathKind kind = pathKind(folder); kind != PathKind::Folder) {
        const QString shown = QDir::toNativeSeparators(folder);
        throw UserError(kind == PathKind::Other ? QStringLiteral("\"%1\" はフォルダーではありません").arg(shown)
                                                : QStringLiteral("フォルダー \"%1\" が見つかりません").arg(shown));
    }
    if (!confirmDiscardEdits())
        return;
    listFolder(folder);
}

void TForm1::listFolder(const QString& folder)
{
    refuseUnlistableOptions();
    options_.setLastFolder(folder);
    listing::ListingRequest request;
    const QByteArray native = nativePath(APath());
    request.root.assign(native.constData(), static_cast<std::size_t>(native.size()));
    request.options = options_.listingOptions();
    Aspace = listing::indentUnit(request.options);
    paths_->setIndentUnit(Aspace);
    listedOptions_ = request.options;

    statusLine_->listingStarting(request.options);
    if (skippedDialog_)
        skippedDialog_->hide();
    try {
        feed_->begin(request);
        columns_->setEnabled(request.options.size != listing::SizeColumn::None || request.options.date);
    } catch (const std::system_error& e) {
        const QString failure = QStringLiteral("スレッド作成エラー: %1")
                                    .arg(QString::fromStdString(platform::errorText(e.code().value())));
        statusLine_->listingNotStarted(failure);
        showListingState();
        throw UserError(failure);
    }
    statusLine_->listingStarted();
    showListingState();
}

void TForm1::cancelListing()
{
    feed_->cancel();
    export_->cancel();
    comparison_->cancel();
}

// --- 比較… ---
void TForm1::compareWithListing()
{
    QString path = comparedPath_;
    if (!chooseListingToCompare(path))
        return;
    comparedPath_ = path;
    const QByteArray native = nativePath(path);
    std::shared_ptr<listing::SavedListing> old;
    try {
        old = std::make_shared<listing::SavedListing>(std::string(native.constData(), std::size_t(native.size())));
        old->check();
    } catch (const listing::ListingReadError& e) {
        throw UserError(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), QString::fromUtf8(e.what())));
    } catch (const std::system_error& e) {
        throw UserError(QStringLiteral("%1: %2").arg(
            QDir::toNativeSeparators(path), QString::fromStdString(platform::errorText(e.code().value()))));
    }
    const listing::SavedRoot& root = old->root();
    if (root.failed || root.stopped || !root.folder.entered)
        throw UserError(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path),
                                                      root.failed ? QStringLiteral("失敗した一覧とは比べられません")
                                                                  : QStringLiteral("途中で止めた一覧とは比べられません")));
    if (!confirmDiscardEdits())
        return;
    // The comparison takes the box: nothing of the listing is to follow.
    feed_->cancelNow();
    // The box holds no listing now: an option changed is no reason to list
    // the last folder over the comparison (F5 still does).
    listedOptions_.reset();
    // As a new listing's box: a fresh document, no history to undo.
    feed_->clearText();
    // Its lines are kept as a listing's are, each one naming no entry, so
    // that none is taken for a line of a tree.
    listedNames_->beginListing();
    try {
        comparison_->start(std::move(old), options_.listingOptions());
    } catch (const std::system_error& e) {
        throw UserError(QStringLiteral("スレッド作成エラー: %1")
                            .arg(QString::fromStdString(platform::errorText(e.code().value()))));
    }
    statusLine_->setSaveNote({StatusLine::SaveNote::Kind::Comparing, {}, 0,
                              QString::fromStdString(listing::changeTotalsLine({}))});
    MainMenu1->setListing(true);
}

void TForm1::comparisonProgressed()
{
    listing::RealNames paths;
    long lines = 0;
    if (const std::string text = comparison_->takeText(&paths, &lines); !text.empty()) {
        listedNames_->setAppending(true);
        feed_->appendText(text);
        listedNames_->setAppending(false);
        // The text ends with its line break: its lines end one before the
        // box's last, empty line. A change's line has its entry's whole
        // path; the closing totals name no entry (paths.notEntries).
        const long first = long(Memo1->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT)) - 1 - lines;
        listedNames_->addWritten(first, first + lines - 1);
        listedNames_->addWholePaths(first, first + lines - 1);
        listedNames_->addListed(first, std::move(paths));
    }
    if (comparison_->isRunning())
        statusLine_->setSaveNote({StatusLine::SaveNote::Kind::Comparing, {}, 0,
                                  QString::fromStdString(listing::changeTotalsLine(comparison_->totals()))});
}

void TForm1::comparisonEnded()
{
    using Note = StatusLine::SaveNote;
    // The comparison's text is its own, not edits to ask about.
    Memo1->setModified(false);
    const QString totals = QString::fromStdString(listing::changeTotalsLine(comparison_->totals()));
    switch (comparison_->state()) {
    case ListingComparison::State::Finished:
        statusLine_->setSaveNote({Note::Kind::Compared, {}, 0, totals});
        if (!comparison_->message().isEmpty()) {
            const QString notes = comparison_->message();
            QTimer::singleShot(0, this, [notes] { showErrorReport(notes); });
        }
        break;
    case ListingComparison::State::Failed: {
        statusLine_->setSaveNote({Note::Kind::CompareFailed, {}, 0, comparison_->message()});
        const QString reason = comparison_->message();
        QTimer::singleShot(0, this, [reason] { showErrorReport(reason); });
        break;
    }
    default:
        statusLine_->setSaveNote({Note::Kind::CompareCancelled, {}, 0, {}});
        break;
    }
    showListingState();
}

bool TForm1::chooseListingToCompare(QString& path)
{
    const QString chosen = QFileDialog::getOpenFileName(this, QStringLiteral("比較"), path,
                                                        QStringLiteral("JSON の一覧 (*.json);;すべてのファイル (*)"));
    if (chosen.isEmpty())
        return false;
    path = chosen;
    return true;
}
// --- end of 比較… ---

void TForm1::exportListing()
{
    refuseUnlistableOptions();
    const QString folder = options_.lastFolder();
    if (folder.isEmpty())
        return;
    QString path = exportPath_;
    listing::ListingFormat format = exportFormat_;
    if (!chooseExportFile(path, format))
        return;
    exportPath_ = path;
    exportFormat_ = format;
    listing::ListingRequest request;
    const QByteArray native = nativePath(folder);
    request.root.assign(native.constData(), static_cast<std::size_t>(native.size()));
    request.options = options_.listingOptions();
    request.format = format;
    if (!export_->start(std::move(request), path)) {
        statusLine_->setSaveNote({StatusLine::SaveNote::Kind::ExportFailed, path, 0, export_->message()});
        throw UserError(export_->message());
    }
    statusLine_->setSaveNote({StatusLine::SaveNote::Kind::Exporting, path, 0, {}});
    showListingState();
}

void TForm1::exportEnded()
{
    using Note = StatusLine::SaveNote;
    switch (export_->state()) {
    case ListingExport::State::Finished:
        statusLine_->setSaveNote({Note::Kind::Exported, export_->path(), qint64(export_->entries()), {}});
        break;
    case ListingExport::State::Failed: {
        statusLine_->setSaveNote({Note::Kind::ExportFailed, export_->path(), 0, export_->message()});
        // Shown once the export has finished its own work.
        const QString reason = export_->message();
        QTimer::singleShot(0, this, [reason] { showErrorReport(reason); });
        break;
    }
    case ListingExport::State::Cancelled:
        statusLine_->setSaveNote({Note::Kind::ExportCancelled, export_->path(), 0, {}});
        break;
    default:
        statusLine_->setSaveNote({});
        break;
    }
    showListingState();
}

void TForm1::showListingState()
{
    MainMenu1->setListing(feed_->isRunning() || export_->isRunning() || comparison_->isRunning());
    find_->setGrowing(feed_->isRunning());
}

void TForm1::showOptions()
{
    (options_.indent() == listing::IndentStyle::Tab ? RadioButton1 : RadioButton2)->setChecked(true);
    // Written only when it differs: rewriting the text the user is typing
    // would move the caret.
    if (SpinEdit1->text() != options_.spacesText())
        SpinEdit1->setText(options_.spacesText());
    CheckBox1->setChecked(options_.stripExtensions());
    DirOnly->setChecked(options_.foldersOnly());
    if (MainMenu1) {
        MainMenu1->setCanRelist(!options_.lastFolder().isEmpty());
        MainMenu1->setCanExport(!options_.lastFolder().isEmpty());
    }
}

void TForm1::applyChangedOptions()
{
    if (!listedOptions_ || feed_->isRunning())
        return; // a running listing takes "拡張子を除く" by itself
    // What the 表示 menu and the option row's check boxes change; the indent
    // (the radio buttons and the spin box, typed a digit at a time) waits
    // for the next listing as before.
    listing::ListingOptions now = options_.listingOptions();
    now.indent = listedOptions_->indent;
    now.spaces = listedOptions_->spaces;
    if (now == *listedOptions_)
        return;
    if (Memo1->isModified() || feed_->state() != ListingFeed::State::Finished) {
        // A new listing would drop the edits (F5 asks about them first), or
        // redo a listing that was stopped or failed.
        if (statusLine_->saveNote().kind != StatusLine::SaveNote::Kind::RelistToApply)
            statusLine_->setSaveNote({StatusLine::SaveNote::Kind::RelistToApply, {}, 0, {}});
        return;
    }
    const QString folder = options_.lastFolder();
    if (pathKind(folder) != PathKind::Folder)
        return; // gone since: F5 says so
    // Run from the toggle's own signal: a later event, so that the control
    // that changed the option has finished with it first.
    QTimer::singleShot(0, this, [this, folder] {
        if (feed_->isRunning() || Memo1->isModified() || folder != options_.lastFolder())
            return;
        reportingErrors([&] { listFolder(folder); });
    });
}

void TForm1::listingEnded()
{
    showListingState();
    if (skippedDialog_ && skippedDialog_->isVisible())
        showSkippedFolders();
    if (feed_->state() == ListingFeed::State::Failed) {
        // Shown once the feed has finished its own work; the lines so far stay.
        const QString reason = QString::fromStdString(listing::failureText(feed_->failure()));
        QTimer::singleShot(0, this, [reason] { showErrorReport(reason); });
    }
}

QString TForm1::statusText() const
{
    return statusLine_->wholeText();
}

SkippedFoldersDialog* TForm1::skippedFoldersDialog() const
{
    return skippedDialog_;
}

QString TForm1::shownWherePath() const
{
    return statusLine_->shownPath();
}

void TForm1::updateWherePath()
{
    const long caret = Memo1->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
    const long line = Memo1->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, caret);
    LinePath where = paths_->pathOf(line);
    if (where == where_)
        return;
    where_ = std::move(where);
    MainMenu1->setHasPath(!where_.isEmpty());
    statusLine_->setPath(where_.path, where_.fromEditedText);
}

void TForm1::openFind()
{
    // The selection when it is one line, otherwise the word at the caret.
    QString text = Memo1->selectedText();
    if (text.isEmpty() || text.contains(u'\n')) {
        const long caret = Memo1->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
        const long from = Memo1->SendScintilla(QsciScintillaBase::SCI_WORDSTARTPOSITION, caret, 1L);
        const long to = Memo1->SendScintilla(QsciScintillaBase::SCI_WORDENDPOSITION, caret, 1L);
        text.clear();
        if (to > from) {
            QByteArray bytes(static_cast<qsizetype>(to - from + 1), '\0');
            Memo1->SendScintilla(QsciScintillaBase::SCI_GETTEXTRANGE, from, to, bytes.data());
            bytes.chop(1);
            text = QString::fromUtf8(bytes);
        }
    }
    findBar_->open(text);
}

void TForm1::findNext()
{
    if (find_->query().isEmpty())
        return openFind();
    findBar_->findNext();
}

void TForm1::findPrevious()
{
    if (find_->query().isEmpty())
        return openFind();
    findBar_->findPrevious();
}

void TForm1::copyPath()
{
    updateWherePath();
    if (!where_.isEmpty())
        QApplication::clipboard()->setText(where_.path);
}

void TForm1::openContainingFolder()
{
    updateWherePath();
    if (where_.isEmpty())
        return;
    // Only the desktop's own handler runs; nothing is written.
    // The folder's own bytes: a name that is not valid in the locale's
    // encoding has no text form that would find it.
    const QString shown = QDir::toNativeSeparators(where_.folder);
    if (!isNativeFolder(where_.nativeFolder))
        throw UserError(QStringLiteral("フォルダー \"%1\" が見つかりません").arg(shown));
    if (!QDesktopServices::openUrl(nativeFolderUrl(where_.nativeFolder)))
        throw UserError(QStringLiteral("フォルダー \"%1\" を開けませんでした").arg(shown));
}

void TForm1::showSkippedFolders()
{
    if (!skippedDialog_) {
        skippedDialog_ = new SkippedFoldersDialog(this);
        skippedDialog_->setWindowFlag(Qt::Window);
        skippedDialog_->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    skippedDialog_->setFolders(feed_->skippedFolders(), feed_->progress().skipped);
    skippedDialog_->show();
    skippedDialog_->raise();
    skippedDialog_->activateWindow();
}

bool TForm1::isListing() const
{
    return feed_->isRunning();
}

void TForm1::relist()
{
    const QString folder = options_.lastFolder();
    if (folder.isEmpty())
        return;
    openFolder(folder);
}

void TForm1::Button3Click()
{
    saveWithDialog();
}

bool TForm1::saveWithDialog()
{
    QString path = SaveDialog1.FileName;
    if (!chooseSaveFile(path))
        return false;
    SaveDialog1.FileName = path;

    // The text is taken now, once: lines a running walk appended while the
    // dialog was open are saved, later ones are not.
    const bool listing = feed_->isRunning();
    const qint64 lines = savedLineCount(Memo1);
    const savefile::SaveResult result = saveListing(*Memo1, path);
    if (result.status == savefile::SaveStatus::Failed) {
        // The note of an earlier save must not stand for this one.
        statusLine_->setSaveNote({StatusLine::SaveNote::Kind::Failed, path, lines});
        throw UserError(QString::fromStdString(result.message));
    }
    if (result.status != savefile::SaveStatus::Saved)
        return false;
    // What the user typed is on disk now.
    Memo1->setModified(false);
    // A save taken while the listing still grows must not look complete.
    using Note = StatusLine::SaveNote;
    statusLine_->setSaveNote({listing ? Note::Kind::SavedDuringListing : Note::Kind::Saved, path, lines});
    return true;
}

bool TForm1::confirmDiscardEdits()
{
    // A listing's own lines never count as an edit: the feed appends them
    // outside the undo history, which leaves the modified state alone.
    if (!Memo1->isModified())
        return true;
    switch (askSaveChanges()) {
    case QMessageBox::Save:
        try {
            return saveWithDialog();
        } catch (...) {
            // The text stays; the user sees why it was not saved.
            showErrorReport(currentExceptionMessage(std::current_exception()));
            return false;
        }
    case QMessageBox::Discard:
        return true;
    default:
        return false;
    }
}

QMessageBox::StandardButton TForm1::askSaveChanges()
{
    QMessageBox box(QMessageBox::Warning, windowTitle(), QStringLiteral("変更を保存しますか？"),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    box.button(QMessageBox::Save)->setText(QStringLiteral("保存"));
    box.button(QMessageBox::Discard)->setText(QStringLiteral("破棄"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("キャンセル"));
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    const int answer = box.exec();
    return answer == QMessageBox::Save || answer == QMessageBox::Discard ? QMessageBox::StandardButton(answer)
                                                                         : QMessageBox::Cancel;
}

void TForm1::closeEvent(QCloseEvent* event)
{
    if (!confirmDiscardEdits()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

bool TForm1::chooseFolder(QString& path)
{
    return chooseListingFolder(path, this);
}

bool TForm1::chooseExportFile(QString& path, listing::ListingFormat& format)
{
    return ::chooseExportFile(this, path, format);
}

bool TForm1::chooseSaveFile(QString& path)
{
    SaveDialog1.FileName = path;
    if (!SaveDialog1.Execute(this))
        return false;
    path = SaveDialog1.FileName;
    return true;
}

void TForm1::layOut()
{
    // [window extensions] The menu bar above, the client area below it.
    const int top = menuHeight();
    if (MainMenu1)
        MainMenu1->setGeometry(0, 0, width(), top);
    ClientArea->setGeometry(0, top, width(), qMax(0, height() - top));

    const int w = ClientArea->width();
    Panel1->setGeometry(0, 0, w, kPanelHeight);
    Memo1->setGeometry(0, kPanelHeight, w, qMax(0, ClientArea->height() - kPanelHeight - kStatusHeight));
    if (statusLine_)
        statusLine_->setGeometry(0, qMax(kPanelHeight, ClientArea->height() - kStatusHeight), w, kStatusHeight);
    if (findBar_ && findBar_->isVisible())
        findBar_->place();
    Button3->move(w - kButton3Right - Button3->width(), Button3->y());
}

int TForm1::menuHeight() const
{
    if (!MainMenu1 || MainMenu1->isNativeMenuBar())
        return 0;
    // A menu bar too narrow for its menus wraps them onto more rows.
    const int forWidth = MainMenu1->heightForWidth(width());
    return forWidth > 0 ? forWidth : MainMenu1->sizeHint().height();
}

void TForm1::updateMinimumSize()
{
    // Made narrow, "保存" (kept at its distance from the right edge) slides
    // left: it stops short of the controls left of it. The text box keeps
    // room for a few lines and its scroll bars.
    if (!MainMenu1)
        return;
    int rowEnd = 0;
    for (QWidget* w : Panel1->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (w != Button3)
            rowEnd = qMax(rowEnd, w->geometry().right() + 1);
    }
    const int width = rowEnd + kMinimumGap + Button3->width() + kButton3Right;
    setMinimumSize(width, menuHeight() + kPanelHeight + kMinimumMemoHeight + kStatusHeight);
}

void TForm1::setInitialFrame(const QRect& frame)
{
    placed_ = true;
    resize(frame.size().expandedTo(minimumSize()));
    move(frame.topLeft());
}

void TForm1::fitCaptions()
{
    // The designed widths fit the captions in Windows' Japanese UI fonts; a
    // font with wider kana would cut the end off "フォルダ－のみ", so a caption
    // that needs more room takes it on its right, where the row has space.
    if (!DirOnly)
        return; // still being built
    const std::pair<QAbstractButton*, int> boxes[] = {
        {RadioButton1, kRadioButton1Width},
        {RadioButton2, kRadioButton2Width},
        {CheckBox1, kCheckBox1Width},
        {DirOnly, kDirOnlyWidth},
    };
    for (const auto& [box, designed] : boxes)
        box->resize(qMax(designed, box->sizeHint().width()), box->height());
}

void TForm1::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        fitCaptions();
        updateMinimumSize();
    }
    QWidget::changeEvent(event);
}

void TForm1::resizeEvent(QResizeEvent* event)
{
    layOut();
    QWidget::resizeEvent(event);
}

void TForm1::showEvent(QShowEvent* event)
{
    fitCaptions();
    updateMinimumSize();
    if (!placed_) {
        placed_ = true;
        // The menu bar's height is known for sure only now, with the final
        // font and style: the client area below it keeps the designed size.
        resize(kClientWidth, kClientHeight + menuHeight());
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            QSize frame = size();
            if (const QWindow* window = windowHandle())
                frame = frame.grownBy(window->frameMargins());
            move(centredOnDesktop(screen->virtualGeometry(), frame));
        }
    }
    QWidget::showEvent(event);
}
