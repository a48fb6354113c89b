#pragma once
// The find bar: a slim strip laid over the bottom of the text box (the
// designed client area keeps every widget where it was), with the text to
// find, 次へ and 前へ, 大文字と小文字を区別 and the count. Enter and
// Shift+Enter in the field step forward and back; what is typed goes to
// the first hit from where the typing began; Esc (in the bar, or in the
// text box while the bar is open) closes the bar and gives the text box the
// keyboard back.

#include "ListingFind.h"

#include <QFrame>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class ListingMemo;

class FindBar : public QFrame {
    Q_OBJECT

public:
    FindBar(ListingFind* find, ListingMemo* memo, QWidget* parent);

    // Shows the bar with text in the field (all of it selected) and the
    // keyboard in the field.
    void open(const QString& text);
    // Hides the bar; the text box takes the keyboard.
    void close();
    // Steps to the next (previous) hit and says so in the bar; opens the bar
    // without taking the keyboard when it was closed.
    void findNext();
    void findPrevious();

    // Lays the bar over the bottom of the text box, clear of its scroll bars.
    void place();

    QLineEdit* field = nullptr;
    QPushButton* nextButton = nullptr;
    QPushButton* previousButton = nullptr;
    QCheckBox* matchCaseBox = nullptr;
    QLabel* countLabel = nullptr;
    QLabel* noteLabel = nullptr;
    QToolButton* closeButton = nullptr;

    // "12,345 件中 17 件目", as the count label shows it.
    QString countText() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void queryChanged();
    void fieldChanged();
    void showCount();
    void step(bool forward);
    void findAsTyped();
    // Says in the bar what a step found.
    void showStep(ListingFind::Step result, bool forward);

    ListingFind* find_;
    ListingMemo* memo_;
    // The text box and its viewport as the event filter compares them:
    // taken once, since the filter also sees events while the box is being
    // destroyed, when it may no longer be asked for its viewport.
    QObject* memoObject_;
    QObject* memoViewport_;
    // Where typing in the field searches from: the selection's start when
    // the bar opened or last stepped.
    long typedFrom_ = 0;
};
