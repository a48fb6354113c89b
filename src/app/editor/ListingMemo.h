#pragma once
// The text box that shows the listing: a plain-text QScintilla editor with
// the behaviour of an ordinary multi-line text box, tuned for listings of a
// million lines and more.

#include <Qsci/qsciscintilla.h>

class DocumentChanges;
class QMenu;

class ListingMemo : public QsciScintilla {
    Q_OBJECT

public:
    explicit ListingMemo(QWidget* parent = nullptr);

    // The right-click menu in the words of Qt's own (translated) text boxes:
    // Undo, Redo, Cut, Copy, Paste, Delete, Select All. The caller owns it.
    QMenu* createContextMenu();

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

    // 表示 > 等幅フォント: the box draws in the monospace family
    // (MonospaceFont.h) at its own font's size, its lines as tall as the
    // tree lines' bars, so that the bars join; where no such family is
    // installed the box keeps its font. Off (the default): the box's font
    // is the window's.
    void setMonospace(bool on);
    // Whether it was asked for (kept while the family is missing).
    bool monospaceWanted() const { return monospaceWanted_; }
    // Whether the box draws in the monospace family now.
    bool isMonospace() const { return !monospaceFamily_.isEmpty(); }

    // The one follower of the document's changes that the box's per-line
    // keepers share (LinePaths, ListingFind).
    DocumentChanges* changes() const { return changes_; }
    // While textAboutToChange is sent: whether the change is an undo's, or
    // a redo's.
    bool changeIsUndo() const { return changeIsUndo_; }
    bool changeIsRedo() const { return changeIsRedo_; }

signals:
    // The document is about to change at position (bytes): removed bytes go
    // or inserted bytes come in (one or the other). Sent before the change,
    // for edits, undo, redo and appends alike, so that what is kept per
    // position or per line can follow it.
    void textAboutToChange(long position, long removed, long inserted);

protected:
    bool focusNextPrevChild(bool next) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyWidgetFont();
    // With the monospace family: lines no taller than its bars.
    void trimLinesToBars();
    QRect caretRectangle() const;

    DocumentChanges* changes_ = nullptr;
    bool monospaceWanted_ = false;
    QString monospaceFamily_;
    bool changeIsUndo_ = false;
    bool changeIsRedo_ = false;
};
