#include "SpinEdit.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QStyleOptionSpinBox>

namespace {

int hexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

} // namespace

std::optional<int32_t> parseSpinText(const QString& text)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && text[i] == u' ')
        ++i;

    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }

    bool hex = false;
    if (i < n && (text[i] == u'$' || text[i] == u'x' || text[i] == u'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        hex = true;
        i += 2;
    }

    if (i == n)
        return std::nullopt;

    // Accumulated as a magnitude in 64 bits, so that overflow is caught before
    // it can happen.
    uint64_t magnitude = 0;
    const uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        const int digit = hex ? hexDigit(c) : (c >= u'0' && c <= u'9' ? c - u'0' : -1);
        if (digit < 0)
            return std::nullopt;
        magnitude = magnitude * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
        if (magnitude > limit)
            return std::nullopt;
    }

    const uint32_t bits = static_cast<uint32_t>(magnitude);
    return static_cast<int32_t>(negative ? 0u - bits : bits);
}

SpinEdit::SpinEdit(QWidget* parent)
    : QAbstractSpinBox(parent)
{
    setValue(0);
    connect(lineEdit(), &QLineEdit::textChanged, this, &SpinEdit::textChanged);
}

int32_t SpinEdit::value() const
{
    return parseSpinText(text()).value_or(0);
}

void SpinEdit::setValue(int32_t value)
{
    setText(QString::number(value));
}

QString SpinEdit::text() const
{
    return lineEdit()->text();
}

void SpinEdit::setText(const QString& text)
{
    lineEdit()->setText(text);
}

void SpinEdit::stepBy(int steps)
{
    const uint32_t sum = static_cast<uint32_t>(value()) + static_cast<uint32_t>(steps);
    setValue(static_cast<int32_t>(sum));
    selectAll();
}

QAbstractSpinBox::StepEnabled SpinEdit::stepEnabled() const
{
    return StepUpEnabled | StepDownEnabled;
}

bool SpinEdit::acceptsCharacter(QChar c) const
{
    if (c >= u'0' && c <= u'9')
        return true;
    if (c == u'+' || c == u'-')
        return true;
    return QString(c) == locale().decimalPoint();
}

void SpinEdit::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        stepBy(event->key() == Qt::Key_Up ? 1 : -1);
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        refuse();
        event->accept();
        return;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // Not a step here: only the arrows step.
        QWidget::keyPressEvent(event);
        return;
    default:
        break;
    }

    const QString typed = event->text();
    const bool command = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (!command && !typed.isEmpty()) {
        const QChar c = typed.front();
        const bool control = c.unicode() < 0x20 || c.unicode() == 0x7f;
        if (!control && !acceptsCharacter(c)) {
            refuse();
            event->accept();
            return;
        }
    }
    QAbstractSpinBox::keyPressEvent(event);
}

bool SpinEdit::event(QEvent* event)
{
    // Characters committed by an input method are keys too. (The base class
    // hands these events straight to its line edit.)
    if (event->type() != QEvent::InputMethod)
        return QAbstractSpinBox::event(event);
    auto* im = static_cast<QInputMethodEvent*>(event);
    const QString commit = im->commitString();
    QString kept;
    for (QChar c : commit) {
        if (acceptsCharacter(c))
            kept += c;
    }
    if (kept.size() == commit.size())
        return QAbstractSpinBox::event(event);
    refuse();
    QInputMethodEvent filtered(im->preeditString(), im->attributes());
    filtered.setCommitString(kept, im->replacementStart(), im->replacementLength());
    QAbstractSpinBox::event(&filtered);
    event->accept();
    return true;
}

void SpinEdit::wheelEvent(QWheelEvent* event)
{
    // The wheel scrolls whatever is below; it does not step the value.
    event->ignore();
}

QStyle::SubControl SpinEdit::arrowAt(const QPoint& pos) const
{
    QStyleOptionSpinBox option;
    initStyleOption(&option);
    const auto control = style()->hitTestComplexControl(QStyle::CC_SpinBox, &option, pos, this);
    return control == QStyle::SC_SpinBoxUp || control == QStyle::SC_SpinBoxDown ? control
                                                                                : QStyle::SC_None;
}

// The arrows are driven here rather than by QAbstractSpinBox, whose hold-down
// timing comes from the style and cannot be set per widget.
void SpinEdit::mousePressEvent(QMouseEvent* event)
{
    const auto arrow = event->button() == Qt::LeftButton ? arrowAt(event->position().toPoint())
                                                         : QStyle::SC_None;
    if (arrow == QStyle::SC_None) {
        QAbstractSpinBox::mousePressEvent(event);
        return;
    }
    heldArrow_ = arrow;
    overHeldArrow_ = true;
    stepBy(arrow == QStyle::SC_SpinBoxUp ? 1 : -1);
    repeat_.start(kRepeatDelay, this);
    update();
    event->accept();
}

void SpinEdit::mouseMoveEvent(QMouseEvent* event)
{
    if (heldArrow_ == QStyle::SC_None) {
        QAbstractSpinBox::mouseMoveEvent(event);
        return;
    }
    const bool over = arrowAt(event->position().toPoint()) == heldArrow_;
    if (over != overHeldArrow_) {
        overHeldArrow_ = over;
        update();
    }
    event->accept();
}

void SpinEdit::mouseReleaseEvent(QMouseEvent* event)
{
    if (heldArrow_ == QStyle::SC_None) {
        QAbstractSpinBox::mouseReleaseEvent(event);
        return;
    }
    stopRepeat();
    event->accept();
}

void SpinEdit::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != repeat_.timerId()) {
        QAbstractSpinBox::timerEvent(event);
        return;
    }
    if (overHeldArrow_)
        stepBy(heldArrow_ == QStyle::SC_SpinBoxUp ? 1 : -1);
    repeat_.start(kRepeatInterval, this);
}

void SpinEdit::stopRepeat()
{
    repeat_.stop();
    if (heldArrow_ != QStyle::SC_None) {
        heldArrow_ = QStyle::SC_None;
        update();
    }
}

void SpinEdit::changeEvent(QEvent* event)
{
    if ((event->type() == QEvent::EnabledChange && !isEnabled())
        || (event->type() == QEvent::ActivationChange && !isActiveWindow()))
        stopRepeat();
    QAbstractSpinBox::changeEvent(event);
}

void SpinEdit::hideEvent(QHideEvent* event)
{
    stopRepeat();
    QAbstractSpinBox::hideEvent(event);
}

void SpinEdit::initStyleOption(QStyleOptionSpinBox* option) const
{
    QAbstractSpinBox::initStyleOption(option);
    if (heldArrow_ != QStyle::SC_None && overHeldArrow_) {
        option->activeSubControls = heldArrow_;
        option->state |= QStyle::State_Sunken;
    }
}

void SpinEdit::refuse()
{
    QApplication::beep();
}
