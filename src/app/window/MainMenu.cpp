#include "MainMenu.h"

#include "ErrorReport.h"
#include "OptionDialogs.h"
#include "WindowOptions.h"

#include <Qsci/qsciglobal.h>
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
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
    cancelAction = addCommand(fileMenu, QStringLiteral("cancelAction"), QStringLiteral("中止"),
                              QKeySequence(Qt::Key_Escape));
    fileMenu->addSeparator();
    quitAction = addCommand(fileMenu, QStringLiteral("quitAction"), QStringLiteral("終了"),
                            QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(chooseFolderAction, &QAction::triggered, this, &MainMenu::chooseFolderRequested);
    connect(saveAction, &QAction::triggered, this, &MainMenu::saveRequested);
    connect(cancelAction, &QAction::triggered, this, &MainMenu::cancelRequested);
    connect(quitAction, &QAction::triggered, this, &MainMenu::quitRequested);

    editMenu = addMenu(QStringLiteral("編集(&E)"));
    copyAction = addCommand(editMenu, QStringLiteral("copyAction"), QStringLiteral("コピー"),
                            QKeySequence::Copy);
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
    // The order may change elsewhere too (the settings file).
    connect(&options_, &WindowOptions::changed, this, &MainMenu::showOrder);
    excludesAction = addCommand(viewMenu, QStringLiteral("excludesAction"), QStringLiteral("除外…"));
    depthAction = addCommand(viewMenu, QStringLiteral("depthAction"), QStringLiteral("深さの上限…"));
    viewMenu->addSeparator();
    relistAction = addCommand(viewMenu, QStringLiteral("relistAction"), QStringLiteral("再作成"),
                              QKeySequence(Qt::Key_F5));
    connectCommand(excludesAction, this, [this] { editExcludes(); });
    connectCommand(depthAction, this, [this] { editDepthLimit(); });
    connect(relistAction, &QAction::triggered, this, &MainMenu::relistRequested);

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
    showOrder();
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

void MainMenu::setListing(bool running)
{
    cancelAction->setEnabled(running);
}

void MainMenu::setCanRelist(bool can)
{
    relistAction->setEnabled(can);
}

void MainMenu::showOrder()
{
    const bool byName = options_.order() == listing::NameOrder::Natural;
    nameOrderAction->setChecked(byName);
    enumerationOrderAction->setChecked(!byName);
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
