#include "FindBar.h"

#include "ListingFind.h"
#include "ListingMemo.h"
#include "ListingStatus.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

FindBar::FindBar(ListingFind* find, ListingMemo* memo, QWidget* parent)
    : QFrame(parent),
      find_(find),
      memo_(memo),
      memoObject_(memo),
      memoViewport_(memo->viewport())
{
    setObjectName(QStringLiteral("FindBar"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);

    auto* label = new QLabel(QStringLiteral("検索"), this);
    field = new QLineEdit(this);
    field->setObjectName(QStringLiteral("FindField"));
    field->setMaxLength(1000);
    field->setClearButtonEnabled(true);
    label->setBuddy(field);
    nextButton = new QPushButton(QStringLiteral("次へ"), this);
    nextButton->setObjectName(QStringLiteral("FindNext"));
    previousButton = new QPushButton(QStringLiteral("前へ"), this);
    previousButton->setObjectName(QStringLiteral("FindPrevious"));
    matchCaseBox = new QCheckBox(QStringLiteral("大文字と小文字を区別"), this);
    matchCaseBox->setObjectName(QStringLiteral("FindMatchCase"));
    countLabel = new QLabel(this);
    countLabel->setObjectName(QStringLiteral("FindCount"));
    noteLabel = new QLabel(this);
    noteLabel->setObjectName(QStringLiteral("FindNote"));
    closeButton = new QToolButton(this);
    closeButton->setObjectName(QStringLiteral("FindClose"));
    closeButton->setText(QStringLiteral("×"));
    closeButton->setToolTip(QStringLiteral("閉じる (Esc)"));
    closeButton->setAutoRaise(true);
    for (QPushButton* b : {nextButton, previousButton})
        b->setAutoDefault(false);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 2, 2, 2);
    row->setSpacing(6);
    row->addWidget(label);
    row->addWidget(field, 3);
    row->addWidget(nextButton);
    row->addWidget(previousButton);
    row->addWidget(matchCaseBox);
    // The count and the note share the room the field leaves them by fixed
    // stretch, whatever they say, so that a note appearing moves neither the
    // field's end nor 次へ and the check box. The note always has room for
    // the longest one.
    for (QLabel* l : {countLabel, noteLabel})
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    noteLabel->setMinimumWidth(noteLabel->fontMetrics().horizontalAdvance(QStringLiteral("先頭から検索しました")) + 4);
    row->addWidget(countLabel, 3);
    row->addWidget(noteLabel, 1);
    row->addWidget(closeButton);
    field->setMinimumWidth(120);
    // The two steps as narrow as their words, leaving the count its room.
    for (QPushButton* b : {nextButton, previousButton})
        b->setMaximumWidth(b->fontMetrics().horizontalAdvance(b->text()) + 24);

    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    connect(field, &QLineEdit::textChanged, this, &FindBar::fieldChanged);
    // Find as you type: what the user types (not the text open() puts in)
    // goes to the first hit from where the typing began.
    connect(field, &QLineEdit::textEdited, this, &FindBar::findAsTyped);
    connect(matchCaseBox, &QCheckBox::toggled, this, &FindBar::queryChanged);
    connect(nextButton, &QPushButton::clicked, this, [this] { step(true); });
    connect(previousButton, &QPushButton::clicked, this, [this] { step(false); });
    connect(closeButton, &QToolButton::clicked, this, &FindBar::close);
    connect(find_, &ListingFind::changed, this, &FindBar::showCount);
    hide();
}

void FindBar::place()
{
    // The text's own area: inside the box's frame, left of and above its
    // scroll bars.
    const QRect area = memo_->viewport()->geometry().translated(memo_->pos());
    // The area is now in the coordinates of the text box's parent, so the bar lines up only while
    // it shares that parent.
    const int h = sizeHint().height();
    // QRect::bottom() is the last row inside the area, hence the + 1: an area of rows 0 to 299
    // with h = 30 puts the bar on rows 270 to 299.
    setGeometry(area.left(), area.bottom() + 1 - h, area.width(), h);
    // Lines under the bar are kept clear when a hit is brought into sight.
    const int lineHeight = qMax(1, static_cast<int>(memo_->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0UL)));
    // Rounded up, so a partly hidden line counts as covered: h = 30 with lines of 18 gives 47 / 18
    // = 2. The qMax above keeps the divisor from being zero.
    find_->setCoveredLines(isVisible() ? (h + lineHeight - 1) / lineHeight : 0);
    raise();
}

void FindBar::open(const QString& text)
{
    typedFrom_ = memo_->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART);
    show();
    place();
    if (!text.isEmpty())
        field->setText(text);
    queryChanged();
    field->selectAll();
    field->setFocus(Qt::ShortcutFocusReason);
}

void FindBar::showEvent(QShowEvent* event)
{
    // Esc in the text box closes the bar while it is open. Installed (again)
    // now, so that this filter sees the key before the menu's, which lets
    // Esc through as 中止 during a listing.
    memo_->installEventFilter(this);
    memo_->viewport()->installEventFilter(this);
    QFrame::showEvent(event);
}

void FindBar::close()
{
    hide();
    find_->setCoveredLines(0);
    // Only the highlighting goes; the query stays set, so findNext and findPrevious can carry on
    // from a closed bar.
    find_->setHighlighting(false);
    noteLabel->clear();
    memo_->setFocus(Qt::OtherFocusReason);
}

void FindBar::findNext()
{
    step(true);
}

void FindBar::findPrevious()
{
    step(false);
}

void FindBar::fieldChanged()
{
    // A typed change is handled by findAsTyped, whichever signal comes first.
    if (find_->query() != field->text())
        queryChanged();
}

void FindBar::queryChanged()
{
    noteLabel->clear();
    find_->setQuery(field->text(), matchCaseBox->isChecked());
    find_->setHighlighting(isVisible());
    showCount();
}

void FindBar::findAsTyped()
{
    fieldChanged();
    if (find_->query().isEmpty())
        return;
    showStep(find_->findFrom(typedFrom_), true);
}

void FindBar::step(bool forward)
{
    if (!isVisible()) {
        show();
        place();
        find_->setHighlighting(true);
    }
    showStep(forward ? find_->findNext() : find_->findPrevious(), forward);
    // Typing on searches from the hit stepped to.
    typedFrom_ = memo_->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART);
}

void FindBar::showStep(ListingFind::Step result, bool forward)
{
    switch (result) {
    case ListingFind::Step::Found:
        noteLabel->clear();
        break;
    case ListingFind::Step::Wrapped:
        noteLabel->setText(forward ? QStringLiteral("先頭から検索しました") : QStringLiteral("末尾から検索しました"));
        break;
    case ListingFind::Step::NotFound:
        noteLabel->setText(find_->query().isEmpty() ? QString() : QStringLiteral("見つかりません"));
        break;
    }
    showCount();
}

QString FindBar::countText() const
{
    if (find_->query().isEmpty())
        return {};
    const std::size_t hits = find_->hits().size();
    const bool growing = find_->isGrowing() || !find_->isComplete();
    // Zero is final only once the find is complete and no longer growing; until then it is shown
    // with the growing suffix.
    if (hits == 0 && !growing)
        return QStringLiteral("0 件");
    // Hits are numbered from 1 here; 0 means that none is current, and then only the total is
    // shown.
    const std::size_t current = find_->currentHit();
    QString text = current > 0 ? QStringLiteral("%1 件中 %2 件目").arg(status::count(hits), status::count(current))
                               : QStringLiteral("%1 件").arg(status::count(hits));
    // More lines are coming, or not all are counted yet.
    if (growing)
        text += QStringLiteral("（増加中）");
    return text;
}

void FindBar::showCount()
{
    const QString text = countText();
    if (countLabel->text() != text)
        countLabel->setText(text);
}

bool FindBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == memoObject_ || watched == memoViewport_) {
        // The text box's own keys go on as ever; only Esc, while the bar is
        // open, closes it (before it would stop a listing).
        if (isVisible() && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)
            && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape
            && static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
            event->accept();
            if (event->type() == QEvent::KeyPress)
                close();
            return true;
        }
        return QFrame::eventFilter(watched, event);
    }
    if (event->type() == QEvent::ShortcutOverride) {
        // Esc closes the bar here, even while a listing runs (where it is
        // 中止 elsewhere in the window).
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            event->accept();
            return true;
        }
    } else if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            close();
            return true;
        }
        if (watched == field && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            step(!(key->modifiers() & Qt::ShiftModifier));
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void FindBar::keyPressEvent(QKeyEvent* event)
{
    // The filter sits on the children only, so Esc pressed while the bar itself has the keyboard
    // is handled here.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QFrame::keyPressEvent(event);
}
