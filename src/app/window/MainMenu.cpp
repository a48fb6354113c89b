#include "MainMenu.h"

#include "ErrorReport.h"
#include "ListingStatus.h"
#include "OptionDialogs.h"
#include "WindowOptions.h"

#include <Qsci/qsciglobal.h>
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>

namespace {

// Qt's event delivery is not exception-safe: failures of the commands are
// reported before they could unwind through it.
template <class F>
void connectCommand(QAction* action, QObject* context, F f)
{
    QObject::connect(action, &QAction::triggered, context, [f] { reportingErrors(f); });
}

} // namespace

QString aboutText()
{
    return QStringLiteral("%1 %2\n\nQt %3\nQScintilla %4")
        .arg(QStringLiteral("Ramulet"), QStringLiteral(RAMULET_VERSION),
             QString::fromLatin1(qVersion()), QStringLiteral(QSCINTILLA_VERSION_STR));
}

MainMenu::MainMenu(WindowOptions& options, QsciScintilla* textBox, QWidget* parent)
    : QMenuBar(parent),
      options_(options),
      textBox_(textBox)
{
    setObjectName(QStringLiteral("MainMenu1"));
    // The window's own menu, also where a desktop would offer a global one:
    // the client area below it is laid out as designed either way.
    setNativeMenuBar(false);

    fileMenu = addMenu(QStringLiteral("ファイル(&F)"));
    chooseFolderAction = addCommand(fileMenu, QStringLiteral("chooseFolderAction"),
                                    QStringLiteral("フォルダー選択…"), QKeySequence(Qt::CTRL | Qt::Key_O));
    saveAction = addCommand(fileMenu, QStringLiteral("saveAction"), QStringLiteral("保存…"),
                            QKeySequence(Qt::CTRL | Qt::Key_S));
    exportAction = addCommand(fileMenu, QStringLiteral("exportAction"), QStringLiteral("エクスポート…"));
    cancelAction = addCommand(fileMenu, QStringLiteral("cancelAction"), QStringLiteral("中止"),
                              QKeySequence(Qt::Key_Escape));
    fileMenu->addSeparator();
    quitAction = addCommand(fileMenu, QStringLiteral("quitAction"), QStringLiteral("終了"),
                            QKeySequence(Qt::CTRL | Qt::Key_Q));

    editMenu = addMenu(QStringLiteral("編集(&E)"));
    undoAction = addCommand(editMenu, QStringLiteral("undoAction"), QStringLiteral("元に戻す"),
                            QKeySequence(Qt::CTRL | Qt::Key_Z));
    redoAction = addCommand(editMenu, QStringLiteral("redoAction"), QStringLiteral("やり直し"),
                            QKeySequence(Qt::CTRL | Qt::Key_Y));
    // Both keys other programs use for it, whichever system they come from.
    redoAction->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    editMenu->addSeparator();
    cutAction = addCommand(editMenu, QStringLiteral("cutAction"), QStringLiteral("切り取り"),
                           QKeySequence(Qt::CTRL | Qt::Key_X));
    copyAction = addCommand(editMenu, QStringLiteral("copyAction"), QStringLiteral("コピー"),
                            QKeySequence::Copy);
    pasteAction = addCommand(editMenu, QStringLiteral("pasteAction"), QStringLiteral("貼り付け"),
                             QKeySequence(Qt::CTRL | Qt::Key_V));
    // These change the text: they act on the box wherever the focus is, and
    // are offered only when the box can do them (the box answers the same
    // keys itself when it has the focus).
    connectCommand(undoAction, this, [this] { textBox_->undo(); });
    connectCommand(redoAction, this, [this] { textBox_->redo(); });
    connectCommand(cutAction, this, [this] { textBox_->cut(); });
    connectCommand(pasteAction, this, [this] { textBox_->paste(); });
    connect(textBox_, &QsciScintilla::textChanged, this, &MainMenu::showEditState);
    connect(textBox_, &QsciScintilla::selectionChanged, this, &MainMenu::showEditState);
    connect(textBox_, &QsciScintilla::modificationChanged, this, &MainMenu::showEditState);
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, &MainMenu::showEditState);
    // A new listing swaps the box's document without a change signal.
    connect(editMenu, &QMenu::aboutToShow, this, &MainMenu::showEditState);
    selectAllAction = addCommand(editMenu, QStringLiteral("selectAllAction"), QStringLiteral("すべて選択"),
                                 QKeySequence::SelectAll);
    copyAllAction = addCommand(editMenu, QStringLiteral("copyAllAction"), QStringLiteral("すべてコピー"));
    // Where the text box has the focus it answers these keys itself; from
    // anywhere else in the window they act on it. So they stay enabled.
    connectCommand(copyAction, this, [this] { textBox_->copy(); });
    connectCommand(selectAllAction, this, [this] {
        textBox_->selectAll();
        textBox_->setFocus();
    });
    connectCommand(copyAllAction, this, [this] { QApplication::clipboard()->setText(textBox_->text()); });
    editMenu->addSeparator();
    findAction = addCommand(editMenu, QStringLiteral("findAction"), QStringLiteral("検索…"),
                            QKeySequence(Qt::CTRL | Qt::Key_F));
    findNextAction = addCommand(editMenu, QStringLiteral("findNextAction"), QStringLiteral("次を検索"),
                                QKeySequence(Qt::Key_F3));
    findPreviousAction = addCommand(editMenu, QStringLiteral("findPreviousAction"), QStringLiteral("前を検索"),
                                    QKeySequence(Qt::SHIFT | Qt::Key_F3));
    editMenu->addSeparator();
    copyPathAction = addCommand(editMenu, QStringLiteral("copyPathAction"), QStringLiteral("パスをコピー"),
                                QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    openFolderAction = addCommand(editMenu, QStringLiteral("openFolderAction"), QStringLiteral("フォルダーを開く"));

    viewMenu = addMenu(QStringLiteral("表示(&V)"));
    orderMenu = viewMenu->addMenu(QStringLiteral("並び順"));
    orderMenu->setObjectName(QStringLiteral("orderMenu"));
    orderGroup_ = new QActionGroup(this);
    orderGroup_->setExclusive(true);
    enumerationOrderAction = addCommand(orderMenu, QStringLiteral("enumerationOrderAction"),
                                        QStringLiteral("列挙順"));
    nameOrderAction = addCommand(orderMenu, QStringLiteral("nameOrderAction"), QStringLiteral("名前順"));
    for (QAction* action : {enumerationOrderAction, nameOrderAction}) {
        action->setCheckable(true);
        orderGroup_->addAction(action);
    }
    connect(orderGroup_, &QActionGroup::triggered, this, [this](QAction* chosen) {
        options_.setOrder(chosen == nameOrderAction ? listing::NameOrder::Natural : listing::NameOrder::Enumeration);
    });
    excludesAction = addCommand(viewMenu, QStringLiteral("excludesAction"), QStringLiteral("除外…"));
    includesAction = addCommand(viewMenu, QStringLiteral("includesAction"), QStringLiteral("含める…"));
    depthAction = addCommand(viewMenu, QStringLiteral("depthAction"), QStringLiteral("深さの上限…"));
    viewMenu->addSeparator();
    markFoldersAction = addToggle(viewMenu, QStringLiteral("markFoldersAction"),
                                  QStringLiteral("フォルダー名に「%1」を付ける").arg(QDir::separator()),
                                  &WindowOptions::setMarkFolders);
    treeLinesAction = addToggle(viewMenu, QStringLiteral("treeLinesAction"), QStringLiteral("罫線で字下げ"),
                                &WindowOptions::setTreeLines);
    sizeMenu = viewMenu->addMenu(QStringLiteral("サイズ欄"));
    sizeMenu->setObjectName(QStringLiteral("sizeMenu"));
    sizeGroup_ = new QActionGroup(this);
    sizeGroup_->setExclusive(true);
    noSizeAction = addCommand(sizeMenu, QStringLiteral("noSizeAction"), QStringLiteral("なし"));
    bytesSizeAction = addCommand(sizeMenu, QStringLiteral("bytesSizeAction"), QStringLiteral("バイト"));
    shortSizeAction = addCommand(sizeMenu, QStringLiteral("shortSizeAction"), QStringLiteral("KB・MB"));
    for (QAction* action : {noSizeAction, bytesSizeAction, shortSizeAction}) {
        action->setCheckable(true);
        sizeGroup_->addAction(action);
    }
    connect(sizeGroup_, &QActionGroup::triggered, this, [this](QAction* chosen) {
        options_.setSizeColumn(chosen == shortSizeAction   ? listing::SizeColumn::Short
                               : chosen == bytesSizeAction ? listing::SizeColumn::Bytes
                                                           : listing::SizeColumn::None);
    });
    dateAction = addToggle(viewMenu, QStringLiteral("dateAction"), QStringLiteral("更新日時欄"),
                           &WindowOptions::setDateColumn);
    countsAction = addToggle(viewMenu, QStringLiteral("countsAction"), QStringLiteral("フォルダー内の数"),
                             &WindowOptions::setCounts);
    summaryAction = addToggle(viewMenu, QStringLiteral("summaryAction"), QStringLiteral("最後に合計の行"),
                              &WindowOptions::setSummary);
    oneFileSystemAction = addToggle(viewMenu, QStringLiteral("oneFileSystemAction"),
                                    QStringLiteral("同じファイルシステムだけ"), &WindowOptions::setOneFileSystem);
    totalsMenu = viewMenu->addMenu(QStringLiteral("フォルダーの合計サイズ"));
    totalsMenu->setObjectName(QStringLiteral("totalsMenu"));
    totalsGroup_ = new QActionGroup(this);
    totalsGroup_->setExclusive(true);
    noTotalsAction = addCommand(totalsMenu, QStringLiteral("noTotalsAction"), QStringLiteral("なし"));
    apparentTotalsAction = addCommand(totalsMenu, QStringLiteral("apparentTotalsAction"),
                                      QStringLiteral("ファイルのサイズ"));
    diskTotalsAction = addCommand(totalsMenu, QStringLiteral("diskTotalsAction"),
                                  QStringLiteral("ディスク上のサイズ"));
    for (QAction* action : {noTotalsAction, apparentTotalsAction, diskTotalsAction}) {
        action->setCheckable(true);
        totalsGroup_->addAction(action);
    }
    connect(totalsGroup_, &QActionGroup::triggered, this, [this](QAction* chosen) {
        options_.setFolderTotals(chosen == diskTotalsAction       ? listing::FolderTotals::Disk
                                 : chosen == apparentTotalsAction ? listing::FolderTotals::Apparent
                                                                  : listing::FolderTotals::None);
    });
    viewMenu->addSeparator();
    relistAction = addCommand(viewMenu, QStringLiteral("relistAction"), QStringLiteral("再作成"),
                              QKeySequence(Qt::Key_F5));
    connectCommand(excludesAction, this, [this] { editExcludes(); });
    connectCommand(includesAction, this, [this] {
        if (const auto line = askIncludeLine(parentWidget(), options_.includeLine()))
            options_.setIncludeLine(*line);
    });
    connectCommand(depthAction, this, [this] { editDepthLimit(); });
    // The options may change elsewhere too (the settings file).
    connect(&options_, &WindowOptions::changed, this, &MainMenu::showOptions);

    helpMenu = addMenu(QStringLiteral("ヘルプ(&H)"));
    aboutAction = addCommand(helpMenu, QStringLiteral("aboutAction"), QStringLiteral("バージョン情報"));
    connectCommand(aboutAction, this, [this] {
        QMessageBox::about(parentWidget(), QStringLiteral("バージョン情報"), aboutText());
    });

    fileMenu->setObjectName(QStringLiteral("fileMenu"));
    editMenu->setObjectName(QStringLiteral("editMenu"));
    viewMenu->setObjectName(QStringLiteral("viewMenu"));
    helpMenu->setObjectName(QStringLiteral("helpMenu"));
    // The text box would take Esc for itself (it cancels its own pop-ups);
    // while a listing runs, Esc is 中止 there too.
    textBox_->installEventFilter(this);
    setListing(false);
    setCanRelist(false);
    setCanExport(false);
    setHasPath(false);
    showOptions();
    showEditState();
}

void MainMenu::showEditState()
{
    const bool writable = !textBox_->isReadOnly();
    undoAction->setEnabled(writable && textBox_->isUndoAvailable());
    redoAction->setEnabled(writable && textBox_->isRedoAvailable());
    cutAction->setEnabled(writable && textBox_->hasSelectedText());
    pasteAction->setEnabled(writable && !QApplication::clipboard()->text().isEmpty());
}

bool MainMenu::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride && cancelAction->isEnabled()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (QKeySequence(key->keyCombination()) == cancelAction->shortcut())
            return true; // not taken by the box: the shortcut runs
    }
    return QMenuBar::eventFilter(watched, event);
}

QAction* MainMenu::addCommand(QMenu* menu, const QString& name, const QString& text,
                              const QKeySequence& shortcut)
{
    QAction* action = menu->addAction(text);
    action->setObjectName(name);
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    return action;
}

QAction* MainMenu::addToggle(QMenu* menu, const QString& name, const QString& text,
                             void (WindowOptions::*set)(bool))
{
    QAction* action = addCommand(menu, name, text);
    action->setCheckable(true);
    connect(action, &QAction::toggled, &options_, set);
    return action;
}

void MainMenu::setCanExport(bool can)
{
    exportAction->setEnabled(can);
}

void MainMenu::setListing(bool running)
{
    cancelAction->setEnabled(running);
}

void MainMenu::setCanRelist(bool can)
{
    relistAction->setEnabled(can);
}

void MainMenu::setHasPath(bool has)
{
    copyPathAction->setEnabled(has);
    openFolderAction->setEnabled(has);
}

void MainMenu::showOptions()
{
    const bool byName = options_.order() == listing::NameOrder::Natural;
    nameOrderAction->setChecked(byName);
    enumerationOrderAction->setChecked(!byName);
    // Values kept from an earlier run show without opening a dialog; the
    // defaults leave the items as plain as they were.
    orderMenu->setTitle(byName ? QStringLiteral("並び順（名前順）") : QStringLiteral("並び順"));
    markFoldersAction->setChecked(options_.markFolders());
    treeLinesAction->setChecked(options_.treeLines());
    const listing::SizeColumn size = options_.sizeColumn();
    noSizeAction->setChecked(size == listing::SizeColumn::None);
    bytesSizeAction->setChecked(size == listing::SizeColumn::Bytes);
    shortSizeAction->setChecked(size == listing::SizeColumn::Short);
    sizeMenu->setTitle(size == listing::SizeColumn::Bytes   ? QStringLiteral("サイズ欄（バイト）")
                       : size == listing::SizeColumn::Short ? QStringLiteral("サイズ欄（KB・MB）")
                                                            : QStringLiteral("サイズ欄"));
    dateAction->setChecked(options_.dateColumn());
    countsAction->setChecked(options_.counts());
    summaryAction->setChecked(options_.summary());
    oneFileSystemAction->setChecked(options_.oneFileSystem());
    const listing::FolderTotals totals = options_.folderTotals();
    noTotalsAction->setChecked(totals == listing::FolderTotals::None);
    apparentTotalsAction->setChecked(totals == listing::FolderTotals::Apparent);
    diskTotalsAction->setChecked(totals == listing::FolderTotals::Disk);
    totalsMenu->setTitle(totals == listing::FolderTotals::Apparent ? QStringLiteral("フォルダーの合計サイズ（ファイルのサイズ）")
                         : totals == listing::FolderTotals::Disk   ? QStringLiteral("フォルダーの合計サイズ（ディスク上のサイズ）")
                                                                   : QStringLiteral("フォルダーの合計サイズ"));
    const std::size_t excludes = options_.excludes().size();
    excludesAction->setText(excludes == 0 ? QStringLiteral("除外…")
                                          : QStringLiteral("除外…（%1 件）").arg(status::count(excludes)));
    const std::size_t includes = options_.includes().size();
    includesAction->setText(includes == 0 ? QStringLiteral("含める…")
                                          : QStringLiteral("含める…（%1 件）").arg(status::count(includes)));
    const unsigned depth = options_.maxDepth();
    depthAction->setText(depth == 0 ? QStringLiteral("深さの上限…")
                                    : QStringLiteral("深さの上限…（%1）").arg(status::count(depth)));
}

void MainMenu::editExcludes()
{
    if (const auto line = askExcludeLine(parentWidget(), options_.excludeLine()))
        options_.setExcludeLine(*line);
}

void MainMenu::editDepthLimit()
{
    if (const auto depth = askDepthLimit(parentWidget(), options_.maxDepth()))
        options_.setMaxDepth(*depth);
}
