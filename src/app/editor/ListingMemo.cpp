#include "ListingMemo.h"

#include "DocumentChanges.h"
#include "MonospaceFont.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QContextMenuEvent>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>
#include <QStyleHints>

#include <cmath>

namespace {

// QScintilla's accessible interface works out the caret's character offset
// from the start of the document on every caret move, which makes every key
// slow at the end of a long listing. Nobody needs it while no assistive
// technology listens, so until then the box gets a plain interface.
bool assistiveTechnologyActive = false;

QAccessibleInterface* plainListingInterface(const QString& className, QObject* object)
{
    if (className != QLatin1String("ListingMemo") || assistiveTechnologyActive
        || QAccessible::isActive())
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::EditableText);
}

// Swaps the plain interfaces for QScintilla's full ones as soon as assistive
// technology starts listening.
class AccessibilityWatch : public QAccessible::ActivationObserver {
public:
    void accessibilityActiveChanged(bool active) override
    {
        assistiveTechnologyActive = active;
        if (!active)
            return;
        for (QWidget* widget : QApplication::allWidgets()) {
            if (!qobject_cast<ListingMemo*>(widget))
                continue;
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
            if (iface && !iface->textInterface())
                QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
        }
    }
};

void installPlainAccessibility()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(plainListingInterface);
    static AccessibilityWatch watch;
    QAccessible::installActivationObserver(&watch);
}

// A menu entry's text as Qt's own text boxes show it, with the shortcut
// after a tab where the platform shows shortcuts in context menus.
QString menuText(const char* source, QKeySequence::StandardKey key = QKeySequence::UnknownKey)
{
    QString text = QCoreApplication::translate("QWidgetTextControl", source);
    if (key != QKeySequence::UnknownKey
        && !QCoreApplication::testAttribute(Qt::AA_DontShowShortcutsInContextMenus)
        && QGuiApplication::styleHints()->showShortcutsInContextMenus()) {
        const QString shortcut = QKeySequence(key).toString(QKeySequence::NativeText);
        if (!shortcut.isEmpty())
            text += u'\t' + shortcut;
    }
    return text;
}

} // namespace

ListingMemo::ListingMemo(QWidget* parent)
    : QsciScintilla(parent)
{
    installPlainAccessibility();

    // Changes are reported only before they happen: QScintilla reports a
    // change that has happened with a character count from the start of the
    // document, which takes seconds at the end of a long listing.
    SendScintilla(SCI_SETMODEVENTMASK, static_cast<unsigned long>(SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE));
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int type, const char*, int length, int, int, int, int, int, int) {
                changeIsUndo_ = (type & SC_PERFORMED_UNDO) != 0;
                changeIsRedo_ = (type & SC_PERFORMED_REDO) != 0;
                if (type & SC_MOD_BEFOREINSERT)
                    emit textAboutToChange(position, 0, length);
                else if (type & SC_MOD_BEFOREDELETE)
                    emit textAboutToChange(position, length, 0);
            });
    changes_ = new DocumentChanges(this);

    setUtf8(true);
    setEolMode(EolUnix);
    setWrapMode(WrapNone);
    SendScintilla(SCI_SETMARGINS, 0UL);
    // The horizontal range follows the widest line drawn so far.
    SendScintilla(SCI_SETSCROLLWIDTH, 1UL);
    SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 1UL);
    // Both scroll bars stay, greyed out while there is nothing to scroll.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    // QScintilla fixes the application font on the widget; the box takes
    // its parent's font like every other control (with a style sheet active
    // that happens when the box is polished).
    QWidget::setFont(QFont());
    applyWidgetFont();
}

void ListingMemo::setMonospace(bool on)
{
    if (on == monospaceWanted_)
        return;
    monospaceWanted_ = on;
    applyWidgetFont();
}

void ListingMemo::applyWidgetFont()
{
    // Scintilla takes one family: the one Qt actually resolved for the
    // widget's font, so the box matches the other controls; or the
    // monospace one at the same size.
    const QFont f = font();
    monospaceFamily_ = monospaceWanted_ ? monospaceFamily() : QString();
    const QByteArray family = (isMonospace() ? monospaceFamily_ : QFontInfo(f).family()).toUtf8();
    const auto size = static_cast<unsigned long>(f.pointSizeF() * static_cast<int>(SC_FONT_SIZE_MULTIPLIER));
    for (unsigned long style : {static_cast<unsigned long>(STYLE_DEFAULT), 0UL}) {
        SendScintilla(SCI_STYLESETFONT, static_cast<uintptr_t>(style), family.constData());
        SendScintilla(SCI_STYLESETSIZEFRACTIONAL, style, static_cast<long>(size));
        // QScintilla's way of passing a Qt weight rather than a Scintilla one.
        SendScintilla(SCI_STYLESETWEIGHT, style, static_cast<long>(-f.weight()));
        SendScintilla(SCI_STYLESETITALIC, style, static_cast<long>(f.italic()));
    }
    trimLinesToBars();
}

void ListingMemo::trimLinesToBars()
{
    SendScintilla(SCI_SETEXTRAASCENT, 0UL);
    SendScintilla(SCI_SETEXTRADESCENT, 0UL);
    if (!isMonospace())
        return;
    QFont used(monospaceFamily_);
    used.setPointSizeF(font().pointSizeF());
    used.setWeight(font().weight());
    // The ascent and descent Scintilla gives the font are whole pixels; which
    // way it rounds shows in the line height it makes of them.
    const QFontMetricsF metrics(used);
    const long height = SendScintilla(SCI_TEXTHEIGHT, 0UL);
    int ascent = qRound(metrics.ascent());
    int descent = qRound(metrics.descent());
    for (double (*whole)(double) : {+[](double v) { return std::trunc(v); }, +[](double v) { return std::ceil(v); }}) {
        if (ascent + descent == height)
            break;
        ascent = static_cast<int>(whole(metrics.ascent()));
        descent = static_cast<int>(whole(metrics.descent()));
    }
    if (ascent + descent != height)
        return;
    const LineTrim trim = joinedBarsTrim(used, ascent, descent);
    SendScintilla(SCI_SETEXTRAASCENT, static_cast<long>(trim.ascent));
    SendScintilla(SCI_SETEXTRADESCENT, static_cast<long>(trim.descent));
}

void ListingMemo::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        applyWidgetFont();
    QsciScintilla::changeEvent(event);
}

bool ListingMemo::focusNextPrevChild(bool next)
{
    // QScintilla keeps Tab for itself; here Tab moves on to the next control.
    return QWidget::focusNextPrevChild(next);
}

QMenu* ListingMemo::createContextMenu()
{
    auto* menu = new QMenu(this);
    menu->setFont(font());
    const bool editable = !isReadOnly();
    const bool selected = hasSelectedText();

    QAction* undoAction = menu->addAction(menuText("&Undo", QKeySequence::Undo), this, [this] { undo(); });
    undoAction->setEnabled(editable && isUndoAvailable());
    QAction* redoAction = menu->addAction(menuText("&Redo", QKeySequence::Redo), this, [this] { redo(); });
    redoAction->setEnabled(editable && isRedoAvailable());
    menu->addSeparator();
    QAction* cutAction = menu->addAction(menuText("Cu&t", QKeySequence::Cut), this, [this] { cut(); });
    cutAction->setEnabled(editable && selected);
    QAction* copyAction = menu->addAction(menuText("&Copy", QKeySequence::Copy), this, [this] { copy(); });
    copyAction->setEnabled(selected);
    QAction* pasteAction = menu->addAction(menuText("&Paste", QKeySequence::Paste), this, [this] { paste(); });
    const QMimeData* clipboard = QApplication::clipboard()->mimeData();
    pasteAction->setEnabled(editable && clipboard && canInsertFromMimeData(clipboard));
    QAction* deleteAction = menu->addAction(menuText("Delete"), this, [this] { removeSelectedText(); });
    deleteAction->setEnabled(editable && selected);
    menu->addSeparator();
    QAction* selectAllAction = menu->addAction(menuText("Select All", QKeySequence::SelectAll), this,
                                               [this] { selectAll(); });
    selectAllAction->setEnabled(length() > 0);
    return menu;
}

void ListingMemo::contextMenuEvent(QContextMenuEvent* event)
{
    QPoint at = event->globalPos();
    if (event->reason() == QContextMenuEvent::Keyboard)
        at = mapToGlobal(caretRectangle().bottomLeft());
    QMenu* menu = createContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(at);
    event->accept();
}

QRect ListingMemo::caretRectangle() const
{
    const long pos = SendScintilla(SCI_GETCURRENTPOS);
    const long line = SendScintilla(SCI_LINEFROMPOSITION, pos);
    const int x = static_cast<int>(SendScintilla(SCI_POINTXFROMPOSITION, 0UL, pos));
    const int y = static_cast<int>(SendScintilla(SCI_POINTYFROMPOSITION, 0UL, pos));
    const int width = static_cast<int>(SendScintilla(SCI_GETCARETWIDTH));
    const int height = static_cast<int>(SendScintilla(SCI_TEXTHEIGHT, line));
    // Scintilla measures inside the viewport; Qt wants widget coordinates.
    return QRect(x, y, qMax(width, 1), height).translated(viewport()->pos());
}

QVariant ListingMemo::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    case Qt::ImCursorRectangle:
        return caretRectangle();
    case Qt::ImSurroundingText:
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition:
    case Qt::ImCurrentSelection:
    case Qt::ImTextBeforeCursor:
    case Qt::ImTextAfterCursor:
        break;
    default:
        return QsciScintilla::inputMethodQuery(query);
    }

    // Only the caret's own line is read: QScintilla would hand over the whole
    // paragraph, which for a listing is the whole document, and count the
    // caret position in bytes.
    const long pos = SendScintilla(SCI_GETCURRENTPOS);
    const long anchor = SendScintilla(SCI_GETANCHOR);
    const long line = SendScintilla(SCI_LINEFROMPOSITION, pos);
    const long start = SendScintilla(SCI_POSITIONFROMLINE, line);
    const long end = SendScintilla(SCI_GETLINEENDPOSITION, line);

    QByteArray bytes(end - start + 1, '\0');
    SendScintilla(SCI_GETTEXTRANGE, start, end, bytes.data());
    bytes.chop(1);

    auto characters = [&](long at) {
        const long clamped = qBound(start, at, end);
        return static_cast<int>(QString::fromUtf8(bytes.constData(), clamped - start).size());
    };
    const QString text = QString::fromUtf8(bytes);
    const int cursor = characters(pos);
    const int anchorInLine = characters(anchor);

    switch (query) {
    case Qt::ImSurroundingText:
        return text;
    case Qt::ImCursorPosition:
        return cursor;
    case Qt::ImAnchorPosition:
        return anchorInLine;
    case Qt::ImCurrentSelection:
        return text.mid(qMin(cursor, anchorInLine), qAbs(cursor - anchorInLine));
    case Qt::ImTextBeforeCursor:
        return text.left(cursor);
    case Qt::ImTextAfterCursor:
        return text.mid(cursor);
    default:
        return {};
    }
}
