#pragma once
// The spin box of the option row. Its value is whatever signed 32-bit number
// its text holds; the text itself is never corrected, and there are no
// limits. Only digits, "+", "-", the locale's decimal separator and control
// keys get through from the keyboard; anything else is refused with a beep.

#include <QAbstractSpinBox>
#include <QBasicTimer>
#include <QStyle>

#include <cstdint>
#include <optional>

class SpinEdit : public QAbstractSpinBox {
    Q_OBJECT

public:
    explicit SpinEdit(QWidget* parent = nullptr);

    // The number the text holds, or 0 when it holds none (see parseSpinText).
    int32_t value() const;
    // Writes value into the box as a decimal number.
    void setValue(int32_t value);

    QString text() const;
    void setText(const QString& text);

    // Adds steps to value() and writes the result back in decimal. Beyond
    // the 32-bit range the result wraps around.
    void stepBy(int steps) override;

    // Hold-down repeat of the arrow buttons, in milliseconds.
    static constexpr int kRepeatDelay = 400;
    static constexpr int kRepeatInterval = 100;

signals:
    // The text changed, typed or written by the program.
    void textChanged(const QString& text);

protected:
    StepEnabled stepEnabled() const override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void initStyleOption(QStyleOptionSpinBox* option) const override;

    // Tells the user that a key was refused.
    virtual void refuse();

private:
    bool acceptsCharacter(QChar c) const;
    QStyle::SubControl arrowAt(const QPoint& pos) const;
    void stopRepeat();

    // The arrow held down with the mouse (SC_None when none), whether the
    // mouse is still over it, and the timer that repeats its step.
    QStyle::SubControl heldArrow_ = QStyle::SC_None;
    bool overHeldArrow_ = false;
    QBasicTimer repeat_;
};

// Reads text as a signed 32-bit number: leading spaces, then an optional
// sign, then decimal digits, or hexadecimal digits after "$", "x", "X", "0x"
// or "0X" (up to FFFFFFFF, taken as the 32-bit pattern). Anything else,
// trailing characters included, gives no value.
std::optional<int32_t> parseSpinText(const QString& text);
