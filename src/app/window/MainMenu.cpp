/*
 * Builds the window's menu bar and keeps its items in step with the listing options and the text
 * box. The constructor creates the actions, connects the edit commands to the box and the option
 * items to WindowOptions, and leaves the remaining actions for the window to connect. Options
 * travel in a circle: an item calls a setter, and the options' changed signal brings showOptions()
 * back to redraw checks and titles from the stored values. showEditState() does the same for the
 * box's undo, selection and clipboard state, while the window switches the rest through the set
 * functions.
 */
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
#include <QStringList>

namespace {

// Qt's event delivery is not exception-safe: failures of the commands are
// reported before they could unwind through it.
template <class F>
void connectCommand(QAction* action, QObject* context, F f)
{
    // The lambda keeps its own copy of f and drops the checked flag that triggered carries. The
    // context object bounds the connection: once it is destroyed, f is no longer called, so f may
    // use what the context owns.
    QObject::connect(action, &QAction::triggered, context, [f] { reportingErrors(f); });
}

} // namespace

// qVersion() asks the Qt library that is loaded at run time, while the QScintilla version is a
// macro fixed when the program is compiled.
QString aboutText()
{
    return QStringLiteral("%1 %2\n\nQt %3\nQScintilla %4")
        .arg(QStringLiteral("Ramulet"), QStringLiteral(RAMULET_VERSION),
             QString::fromLatin1(qVersion()), QStringLiteral(QSCINTILLA_VERSION_STR));
}

// The order matters: items are created first, then connected, and the calls that set their state
// come last, because showOptions() and showEditState() use nearly all of the action pointers. A
// new item must exist before those calls if they touch it. The menus own their actions, so nothing
// here is deleted by hand.
MainMenu::MainMenu(WindowOptions& options, QsciScintilla* textBox, QWidget* parent)
    : QMenuBar(parent),
      options_(options),
      textBox_(textBox)
{
    setObjectName(QStringLiteral("MainMenu1"));
    // The window's own menu, also where a desktop would offer a global one:
    // the client area below it is laid out as designed either way.
    setNativeMenuBar(false);

    // Nothing in this menu is connected here: the window attaches its own handlers to these public
    // actions.
    fileMenu = addMenu(QStringLiteral("ファイル(&F)"));
    chooseFolderAction = addCommand(fileMenu, QStringLiteral("chooseFolderAction"),
                                    QStringLiteral("フォルダー選択…"), QKeySequence(Qt::CTRL | Qt::Key_O));
    saveAction = addCommand(fileMenu, QStringLiteral("saveAction"), QStringLiteral("保存…"),
                            QKeySequence(Qt::CTRL | Qt::Key_S));
    exportAction = addCommand(fileMenu, QStringLiteral("exportAction"), QStringLiteral("エクスポート…"));
    compareAction = addCommand(fileMenu, QStringLiteral("compareAction"), QStringLiteral("比較…"));
    // Esc works as a shortcut only while this action is enabled, which setListing() decides. The
    // event filter below reads the same enabled state and shortcut.
    cancelAction = addCommand(fileMenu, QStringLiteral("cancelAction"), QStringLiteral("中止"),
                              QKeySequence(Qt::Key_Escape));
    fileMenu->addSeparator();
    quitAction = addCommand(fileMenu, QStringLiteral("quitAction"), QStringLiteral("終了"),
                            QKeySequence(Qt::CTRL | Qt::Key_Q));

    editMenu = addMenu(QStringLiteral("編集(&E)"));
    undoAction = addCommand(editMenu, QStringLiteral("undoAction"), QStringLiteral("元に戻す"),
                            QKeySequence(Qt::CTRL | Qt::Key_Z));
    // addCommand() takes a single shortcut. The list set afterwards replaces it, so Ctrl+Y has to
    // be repeated there; as the first entry it is also the one the menu shows.
    redoAction = addCommand(editMenu, QStringLiteral("redoAction"), QStringLiteral("やり直し"),
                            QKeySequence(Qt::CTRL | Qt::Key_Y));
    // Both keys other programs use for it, whichever system they come from.
    redoAction->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    editMenu->addSeparator();
    cutAction = addCommand(editMenu, QStringLiteral("cutAction"), QStringLiteral("切り取り"),
                           QKeySequence(Qt::CTRL | Qt::Key_X));
    // The standard key follows the platform, unlike the fixed Ctrl combinations of the
    // neighbouring items.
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
    // Each signal covers something showEditState() reads: edits change what can be undone or
    // redone, the selection decides about 切り取り, and the clipboard about 貼り付け.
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
    // The focus moves to the box as well, so that the next key, such as an arrow or a typed
    // letter, acts on the text just selected.
    connectCommand(selectAllAction, this, [this] {
        textBox_->selectAll();
        textBox_->setFocus();
    });
    // Takes the whole text straight from the box, so the user's selection and caret stay where
    // they are. The clipboard then signals its change, which brings 貼り付け up to date through
    // showEditState().
    connectCommand(copyAllAction, this, [this] { QApplication::clipboard()->setText(textBox_->text()); });
    editMenu->addSeparator();
    // The find items carry only their keys here; what they do is connected by the window.
    findAction = addCommand(editMenu, QStringLiteral("findAction"), QStringLiteral("検索…"),
                            QKeySequence(Qt::CTRL | Qt::Key_F));
    findNextAction = addCommand(editMenu, QStringLiteral("findNextAction"), QStringLiteral("次を検索"),
                                QKeySequence(Qt::Key_F3));
    findPreviousAction = addCommand(editMenu, QStringLiteral("findPreviousAction"), QStringLiteral("前を検索"),
                                    QKeySequence(Qt::SHIFT | Qt::Key_F3));
    editMenu->addSeparator();
    // This item and the next are switched together by setHasPath(), since both need the path of
    // the caret's line.
    copyPathAction = addCommand(editMenu, QStringLiteral("copyPathAction"), QStringLiteral("パスをコピー"),
                                QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    openFolderAction = addCommand(editMenu, QStringLiteral("openFolderAction"), QStringLiteral("フォルダーを開く"));

    viewMenu = addMenu(QStringLiteral("表示(&V)"));
    orderMenu = viewMenu->addMenu(QStringLiteral("並び順"));
    orderMenu->setObjectName(QStringLiteral("orderMenu"));
    // An exclusive group keeps one of its actions checked: choosing another unchecks the old one,
    // and clicking the checked one does not clear it. The size, time, link and totals menus below
    // are built the same way.
    orderGroup_ = new QActionGroup(this);
    orderGroup_->setExclusive(true);
    enumerationOrderAction = addCommand(orderMenu, QStringLiteral("enumerationOrderAction"),
                                        QStringLiteral("列挙順"));
    nameOrderAction = addCommand(orderMenu, QStringLiteral("nameOrderAction"), QStringLiteral("名前順"));
    sizeOrderAction = addCommand(orderMenu, QStringLiteral("sizeOrderAction"), QStringLiteral("サイズ順"));
    dateOrderAction = addCommand(orderMenu, QStringLiteral("dateOrderAction"), QStringLiteral("更新日時順"));
    for (QAction* action : {enumerationOrderAction, nameOrderAction, sizeOrderAction, dateOrderAction}) {
        action->setCheckable(true);
        orderGroup_->addAction(action);
    }
    // The group's triggered signal comes from a user's choice and not from setChecked(), so
    // showOptions() can move the check without calling the setter again. Choosing the item already
    // checked does call it, with the value in force. An action not compared by name counts as the
    // last case, so a new order needs its own line here and in showOptions().
    connect(orderGroup_, &QActionGroup::triggered, this, [this](QAction* chosen) {
        options_.setOrder(chosen == nameOrderAction   ? listing::NameOrder::Natural
                          : chosen == sizeOrderAction ? listing::NameOrder::Size
                          : chosen == dateOrderAction ? listing::NameOrder::Date
                                                      : listing::NameOrder::Enumeration);
    });
    orderMenu->addSeparator();
    // The two toggles share the menu but not the group: each can be combined with any of the four
    // orders.
    reverseAction = addToggle(orderMenu, QStringLiteral("reverseAction"), QStringLiteral("逆順"),
                              &WindowOptions::setReverse);
    foldersFirstAction = addToggle(orderMenu, QStringLiteral("foldersFirstAction"), QStringLiteral("フォルダーを先に"),
                                   &WindowOptions::setFoldersFirst);
    excludesAction = addCommand(viewMenu, QStringLiteral("excludesAction"), QStringLiteral("除外…"));
    includesAction = addCommand(viewMenu, QStringLiteral("includesAction"), QStringLiteral("含める…"));
    depthAction = addCommand(viewMenu, QStringLiteral("depthAction"), QStringLiteral("深さの上限…"));
    fileLimitAction = addCommand(viewMenu, QStringLiteral("fileLimitAction"), QStringLiteral("項目数の上限…"));
    viewMenu->addSeparator();
    // The label shows the platform's own separator, a backslash on Windows and a slash elsewhere.
    // It is filled in once, when the menu is built.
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
    // noSizeAction is not compared: it is what remains when the other two do not match, and gives
    // SizeColumn::None.
    connect(sizeGroup_, &QActionGroup::triggered, this, [this](QAction* chosen) {
        options_.setSizeColumn(chosen == shortSizeAction   ? listing::SizeColumn::Short
                               : chosen == bytesSizeAction ? listing::SizeColumn::Bytes
                                                           : listing::SizeColumn::None);
    });
    dateAction = addToggle(viewMenu, QStringLiteral("dateAction"), QStringLiteral("更新日時欄"),
                           &WindowOptions::setDateColumn);
    timeStyleMenu = viewMenu->addMenu(QStringLiteral("日時の形"));
    timeStyleMenu->setObjectName(QStringLiteral("timeStyleMenu"));
    timeStyleGroup_ = new QActionGroup(this);
    timeStyleGroup_->setExclusive(true);
    minuteTimeAction = addCommand(timeStyleMenu, QStringLiteral("minuteTimeAction"), QStringLiteral("分まで"));
    secondTimeAction = addCommand(timeStyleMenu, QStringLiteral("secondTimeAction"), QStringLiteral("秒まで"));
    isoTimeAction = addCommand(timeStyleMenu, QStringLiteral("isoTimeAction"), QStringLiteral("ISO 8601"));
    for (QAction* action : {minuteTimeAction, secondTimeAction, isoTimeAction}) {
        action->setCheckable(true);
        timeStyleGroup_->addAction(action);
    }
    // minuteTimeAction is the remaining case here and gives TimeStyle::Minute, the style whose
    // menu title showOptions() leaves plain.
    connect(timeStyleGroup_, &QActionGroup::triggered, this, [this](QAction* chosen) {
        options_.setTimeStyle(chosen == isoTimeAction      ? listing::TimeStyle::Iso
                              : chosen == secondTimeAction ? listing::TimeStyle::Second
                                                           : listing::TimeStyle::Minute);
    });
    countsAction = addToggle(viewMenu, QStringLiteral("countsAction"), QStringLiteral("フォルダー内の数"),
                             &WindowOptions::setCounts);
    summaryAction = addToggle(viewMenu, QStringLiteral("summaryAction"), QStringLiteral("最後に合計の行"),
                              &WindowOptions::setSummary);
    oneFileSystemAction = addToggle(viewMenu, QStringLiteral("oneFileSystemAction"),
                                    QStringLiteral("同じファイルシステムだけ"), &WindowOptions::setOneFileSystem);
    linksMenu = viewMenu->addMenu(QStringLiteral("リンク"));
    linksMenu->setObjectName(QStringLiteral("linksMenu"));
    linksGroup_ = new QActionGroup(this);
    linksGroup_->setExclusive(true);
    followLinksAction = addCommand(linksMenu, QStringLiteral("followLinksAction"), QStringLiteral("入る"));
    linksOnceAction = addCommand(linksMenu, QStringLiteral("linksOnceAction"), QStringLiteral("一度だけ入る"));
    showLinksAction = addCommand(linksMenu, QStringLiteral("showLinksAction"), QStringLiteral("入らない"));
    for (QAction* action : {followLinksAction, linksOnceAction, showLinksAction}) {
        action->setCheckable(true);
        linksGroup_->addAction(action);
    }
    // followLinksAction is the remaining case and gives LinkMode::Follow.
    connect(linksGroup_, &QActionGroup::triggered, this, [this](QAction* chosen) {
        options_.setLinks(chosen == linksOnceAction   ? listing::LinkMode::Once
                          : chosen == showLinksAction ? listing::LinkMode::Show
                                                      : listing::LinkMode::Follow);
    });
    noHiddenAction = addToggle(viewMenu, QStringLiteral("noHiddenAction"), QStringLiteral("隠しファイルを除く"),
                               &WindowOptions::setNoHidden);
    gitignoreAction = addToggle(viewMenu, QStringLiteral("gitignoreAction"), QStringLiteral(".gitignore を守る"),
                                &WindowOptions::setGitignore);
    // The items differ in which size is added up for a folder: that of the files, or the space
    // taken on disk. なし leaves the totals out.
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
    // noTotalsAction is the remaining case and gives FolderTotals::None.
    connect(totalsGroup_, &QActionGroup::triggered, this, [this](QAction* chosen) {
        options_.setFolderTotals(chosen == diskTotalsAction       ? listing::FolderTotals::Disk
                                 : chosen == apparentTotalsAction ? listing::FolderTotals::Apparent
                                                                  : listing::FolderTotals::None);
    });
    viewMenu->addSeparator();
    // F5 does nothing until setCanRelist(true), as the constructor ends with the action disabled.
    relistAction = addCommand(viewMenu, QStringLiteral("relistAction"), QStringLiteral("再作成"),
                              QKeySequence(Qt::Key_F5));
    // [monospace font] A setting of the box, kept by the window.
    viewMenu->addSeparator();
    // Made with addCommand() and not addToggle(), because no WindowOptions setter belongs to it.
    // Its check mark is set by showMonospace() and is not touched by showOptions().
    monospaceAction = addCommand(viewMenu, QStringLiteral("monospaceAction"), QStringLiteral("等幅フォント"));
    monospaceAction->setCheckable(true);
    connectCommand(excludesAction, this, [this] { editExcludes(); });
    // The dialog starts from the line stored at that moment. Without an answer the options stay as
    // they are; the test asks whether there is an answer, not whether its text is empty.
    connectCommand(includesAction, this, [this] {
        if (const auto line = askIncludeLine(parentWidget(), options_.includeLine()))
            options_.setIncludeLine(*line);
    });
    connectCommand(depthAction, this, [this] { editDepthLimit(); });
    connectCommand(fileLimitAction, this, [this] { editFileLimit(); });
    // The options may change elsewhere too (the settings file).
    connect(&options_, &WindowOptions::changed, this, &MainMenu::showOptions);

    // The whole menu is handled here, so the window has nothing to connect for it.
    helpMenu = addMenu(QStringLiteral("ヘルプ(&H)"));
    aboutAction = addCommand(helpMenu, QStringLiteral("aboutAction"), QStringLiteral("バージョン情報"));
    connectCommand(aboutAction, this, [this] {
        QMessageBox::about(parentWidget(), QStringLiteral("バージョン情報"), aboutText());
    });

    // addMenu() on the bar gives a menu a title but no object name, so the names are set here, as
    // addCommand() does for the actions.
    fileMenu->setObjectName(QStringLiteral("fileMenu"));
    editMenu->setObjectName(QStringLiteral("editMenu"));
    viewMenu->setObjectName(QStringLiteral("viewMenu"));
    helpMenu->setObjectName(QStringLiteral("helpMenu"));
    // The text box would take Esc for itself (it cancels its own pop-ups);
    // while a listing runs, Esc is 中止 there too.
    textBox_->installEventFilter(this);
    // The window's commands start switched off, since at this point nothing is listed and no line
    // has a path. The window turns them on through the same functions.
    setListing(false);
    setCanRelist(false);
    setCanExport(false);
    setHasPath(false);
    // The toggles are connected by now, so an option that is stored as on calls its setter here
    // once, with the value it already has.
    showOptions();
    showEditState();
}

// Reads everything afresh from the box and the clipboard and keeps no state of its own, so it may
// be called at any time and as often as needed once the actions exist.
void MainMenu::showEditState()
{
    // A read-only box rules out all four commands, even where it still has undo steps or a
    // selection. コピー is not among them: it leaves the text unchanged.
    const bool writable = !textBox_->isReadOnly();
    undoAction->setEnabled(writable && textBox_->isUndoAvailable());
    redoAction->setEnabled(writable && textBox_->isRedoAvailable());
    cutAction->setEnabled(writable && textBox_->hasSelectedText());
    // Only text counts: with nothing but a picture on the clipboard, text() is empty and the item
    // stays grey.
    pasteAction->setEnabled(writable && !QApplication::clipboard()->text().isEmpty());
}

// Before a shortcut runs, Qt offers the key to the focused widget as a ShortcutOverride event, and
// a widget that accepts it gets the key as ordinary input. Holding the event back from the box
// leaves Esc to 中止. With no listing running the action is disabled, the event passes, and the box
// can close its pop-ups with Esc as usual.
bool MainMenu::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride && cancelAction->isEnabled()) {
        // The cast relies on the type test above: events of type ShortcutOverride are QKeyEvent
        // objects.
        const auto* key = static_cast<QKeyEvent*>(event);
        // The modifiers are part of the comparison, so Shift+Esc still reaches the box. Comparing
        // with the action's own shortcut means that a different key set in the constructor is
        // followed here too.
        if (QKeySequence(key->keyCombination()) == cancelAction->shortcut())
            return true; // not taken by the box: the shortcut runs
    }
    // QMenuBar has an event filter of its own, so what is not handled here must go on to it
    // instead of simply returning false.
    return QMenuBar::eventFilter(watched, event);
}

// Creates the action inside the menu, which owns it; the returned pointer is for connecting and
// switching it and must not be deleted. Nothing is connected here, so an item does nothing until
// its caller or the window connects it.
QAction* MainMenu::addCommand(QMenu* menu, const QString& name, const QString& text,
                              const QKeySequence& shortcut)
{
    QAction* action = menu->addAction(text);
    action->setObjectName(name);
    // The default argument is an empty sequence, and items without a key keep no shortcut at all.
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    return action;
}

// Joins a checkable item to one bool option. Only the way from item to option is connected here;
// the way back is a setChecked() line in showOptions(), which each new toggle needs, or it would
// not show a stored value.
QAction* MainMenu::addToggle(QMenu* menu, const QString& name, const QString& text,
                             void (WindowOptions::*set)(bool))
{
    QAction* action = addCommand(menu, name, text);
    action->setCheckable(true);
    // Unlike triggered, toggled also fires when setChecked() changes the state. When showOptions()
    // does so, the setter receives the value the options already hold, and a setChecked() that
    // changes nothing sends no signal, which ends the circle.
    connect(action, &QAction::toggled, &options_, set);
    return action;
}

void MainMenu::setCanExport(bool can)
{
    exportAction->setEnabled(can);
}

// Besides greying the item, this decides who gets Esc: the event filter keeps the key from the
// text box only while cancelAction is enabled. The window therefore has to call it with false when
// a listing ends, however it ends.
void MainMenu::setListing(bool running)
{
    cancelAction->setEnabled(running);
}

void MainMenu::setCanRelist(bool can)
{
    relistAction->setEnabled(can);
}

// Has to be called again whenever the caret moves to another line or the text changes, as the menu
// does not follow the caret itself.
void MainMenu::setHasPath(bool has)
{
    copyPathAction->setEnabled(has);
    openFolderAction->setEnabled(has);
}

// All three properties are set on each call, so the item can change in both directions. With drawn
// true and available false it ends up unchecked, grey and with the longer text. setChecked() does
// not send triggered, so a handler connected to that signal is not run by this.
void MainMenu::showMonospace(bool drawn, bool available)
{
    monospaceAction->setChecked(drawn && available);
    monospaceAction->setEnabled(available);
    monospaceAction->setText(available ? QStringLiteral("等幅フォント")
                                       : QStringLiteral("等幅フォント（D2Coding がありません）"));
}

// Redraws every option item from the stored values; it runs at the end of the constructor and
// after each changed signal. It reads from options_ and never from the items, so a change made
// outside the menu shows in the same way as one made in it.
void MainMenu::showOptions()
{
    const listing::NameOrder order = options_.order();
    // One comparison per action, so that exactly the item of the stored order ends up checked.
    // When the new one is checked the group clears the old one, and the lines that follow then
    // find nothing left to change.
    nameOrderAction->setChecked(order == listing::NameOrder::Natural);
    sizeOrderAction->setChecked(order == listing::NameOrder::Size);
    dateOrderAction->setChecked(order == listing::NameOrder::Date);
    enumerationOrderAction->setChecked(order == listing::NameOrder::Enumeration);
    reverseAction->setChecked(options_.reverse());
    foldersFirstAction->setChecked(options_.foldersFirst());
    // Values kept from an earlier run show without opening a dialog; the
    // defaults leave the items as plain as they were.
    QStringList orderParts;
    if (order != listing::NameOrder::Enumeration)
        orderParts << status::orderName(order);
    if (options_.reverse())
        orderParts << QStringLiteral("逆順");
    if (options_.foldersFirst())
        orderParts << QStringLiteral("フォルダーを先に");
    // Size order with reversal gives "並び順（サイズ順・逆順）"; with enumeration order and both toggles off
    // the list is empty and the plain title returns.
    orderMenu->setTitle(orderParts.isEmpty() ? QStringLiteral("並び順")
                                             : QStringLiteral("並び順（%1）").arg(orderParts.join(u'・')));
    const listing::TimeStyle time = options_.timeStyle();
    minuteTimeAction->setChecked(time == listing::TimeStyle::Minute);
    secondTimeAction->setChecked(time == listing::TimeStyle::Second);
    isoTimeAction->setChecked(time == listing::TimeStyle::Iso);
    // The plain title stands for minutes. Titles are set whole each time and not appended to, so
    // an earlier value cannot linger.
    timeStyleMenu->setTitle(time == listing::TimeStyle::Second ? QStringLiteral("日時の形（秒まで）")
                            : time == listing::TimeStyle::Iso  ? QStringLiteral("日時の形（ISO 8601）")
                                                               : QStringLiteral("日時の形"));
    // 0 means no limit and shows no number; 5000 gives "項目数の上限…（5,000）".
    const unsigned fileLimit = options_.fileLimit();
    fileLimitAction->setText(fileLimit == 0 ? QStringLiteral("項目数の上限…")
                                            : QStringLiteral("項目数の上限…（%1）").arg(status::count(fileLimit)));
    markFoldersAction->setChecked(options_.markFolders());
    treeLinesAction->setChecked(options_.treeLines());
    const listing::SizeColumn size = options_.sizeColumn();
    noSizeAction->setChecked(size == listing::SizeColumn::None);
    bytesSizeAction->setChecked(size == listing::SizeColumn::Bytes);
    shortSizeAction->setChecked(size == listing::SizeColumn::Short);
    // The closed submenu already tells which size is shown; None keeps the plain title.
    sizeMenu->setTitle(size == listing::SizeColumn::Bytes   ? QStringLiteral("サイズ欄（バイト）")
                       : size == listing::SizeColumn::Short ? QStringLiteral("サイズ欄（KB・MB）")
                                                            : QStringLiteral("サイズ欄"));
    dateAction->setChecked(options_.dateColumn());
    countsAction->setChecked(options_.counts());
    summaryAction->setChecked(options_.summary());
    oneFileSystemAction->setChecked(options_.oneFileSystem());
    const listing::LinkMode links = options_.links();
    followLinksAction->setChecked(links == listing::LinkMode::Follow);
    linksOnceAction->setChecked(links == listing::LinkMode::Once);
    showLinksAction->setChecked(links == listing::LinkMode::Show);
    // Follow keeps the plain title, just as status::listingOptions() does not name it.
    linksMenu->setTitle(links == listing::LinkMode::Once   ? QStringLiteral("リンク（一度だけ入る）")
                        : links == listing::LinkMode::Show ? QStringLiteral("リンク（入らない）")
                                                           : QStringLiteral("リンク"));
    noHiddenAction->setChecked(options_.noHidden());
    gitignoreAction->setChecked(options_.gitignore());
    const listing::FolderTotals totals = options_.folderTotals();
    noTotalsAction->setChecked(totals == listing::FolderTotals::None);
    apparentTotalsAction->setChecked(totals == listing::FolderTotals::Apparent);
    diskTotalsAction->setChecked(totals == listing::FolderTotals::Disk);
    totalsMenu->setTitle(totals == listing::FolderTotals::Apparent ? QStringLiteral("フォルダーの合計サイズ（ファイルのサイズ）")
                         : totals == listing::FolderTotals::Disk   ? QStringLiteral("フォルダーの合計サイズ（ディスク上のサイズ）")
                                                                   : QStringLiteral("フォルダーの合計サイズ"));
    // The number is that of the stored patterns, not the length of the line typed: three patterns
    // give "除外…（3 件）".
    const std::size_t excludes = options_.excludes().size();
    excludesAction->setText(excludes == 0 ? QStringLiteral("除外…")
                                          : QStringLiteral("除外…（%1 件）").arg(status::count(excludes)));
    const std::size_t includes = options_.includes().size();
    includesAction->setText(includes == 0 ? QStringLiteral("含める…")
                                          : QStringLiteral("含める…（%1 件）").arg(status::count(includes)));
    // As with the item limit, 0 means no limit and leaves the plain text.
    const unsigned depth = options_.maxDepth();
    depthAction->setText(depth == 0 ? QStringLiteral("深さの上限…")
                                    : QStringLiteral("深さの上限…（%1）").arg(status::count(depth)));
}

// The dialog gets the line and the case choice together and answers with both. Without an answer
// neither setter runs, so the stored pair stays as it was.
void MainMenu::editExcludes()
{
    if (const auto answer = askExcludeLine(parentWidget(), {options_.excludeLine(), options_.ignoreCase()})) {
        options_.setExcludeLine(answer->line);
        options_.setIgnoreCase(answer->ignoreCase);
    }
}

void MainMenu::editFileLimit()
{
    // The test asks whether there is an answer, not for its value, so 0 is stored too and takes
    // the limit away.
    if (const auto limit = askFileLimit(parentWidget(), options_.fileLimit()))
        options_.setFileLimit(*limit);
}

void MainMenu::editDepthLimit()
{
    // As in editFileLimit(), an answer of 0 is stored and lifts the limit. The menu text is not
    // touched here: it follows through the options' changed signal and showOptions().
    if (const auto depth = askDepthLimit(parentWidget(), options_.maxDepth()))
        options_.setMaxDepth(*depth);
}
