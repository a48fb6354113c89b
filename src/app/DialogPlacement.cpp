/*
 * Moves a dialog after each show event onto the monitor its anchor window overlaps most. An event
 * filter attached to the dialog queues the move through the event loop. The move then measures the
 * framed dialog and asks screenHoldingMost for the monitor.
 */
#include "DialogPlacement.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <limits>

namespace {

class Placer : public QObject {
public:
    Placer(QWidget* dialog, QWidget* parent)
        : QObject(dialog), dialog_(dialog), parent_(parent)
    {
        dialog->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == dialog_ && event->type() == QEvent::Show) {
            // The frame is known only once the window is mapped.
            QTimer::singleShot(0, this, [this] { place(); });
        }
        return false;
    }

private:
    void place()
    {
        QWidget* anchor = parent_ ? parent_->window() : QApplication::activeWindow();
        // The dialog is already shown by now, so it may itself be the active window and says
        // nothing about the main one.
        if (anchor == dialog_)
            anchor = nullptr;
        QScreen* screen = anchor ? screenHoldingMost(anchor->frameGeometry()) : dialog_->screen();
        if (!screen)
            return;
        const QRect monitor = screen->geometry();
        const QSize frame = dialog_->frameGeometry().size();
        const int x = monitor.x() + qMax(0, monitor.width() - frame.width()) / 2;
        // A 480-high frame on a 1080-high monitor lands 200 below its top; qMax keeps an oversized
        // frame's top edge on the monitor.
        const int y = monitor.y() + qMax(0, monitor.height() - frame.height()) / 3;
        dialog_->move(x, y);
    }

    QWidget* dialog_;
    QPointer<QWidget> parent_;
};

} // namespace

void placeOnMainWindowMonitor(QWidget* dialog, QWidget* parent)
{
    // The dialog owns the placer as its QObject parent and deletes it.
    new Placer(dialog, parent);
}

QScreen* screenHoldingMost(const QRect& frame)
{
    // Qt's own idea of a window's screen is the one under its centre, which
    // for monitors of different sizes need not be the one showing most of it.
    QScreen* best = nullptr;
    qint64 bestArea = 0;
    qint64 bestDistance = std::numeric_limits<qint64>::max();
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect geometry = screen->geometry();
        const QRect common = geometry.intersected(frame);
        const qint64 area = common.isEmpty() ? 0 : qint64(common.width()) * common.height();
        const QPoint apart = geometry.center() - frame.center();
        const qint64 distance = qint64(apart.x()) * apart.x() + qint64(apart.y()) * apart.y();
        // Distance counts only while no screen overlaps the frame; on equal nonzero areas the
        // earlier screen stays.
        if (area > bestArea || (area == bestArea && bestArea == 0 && distance < bestDistance)) {
            best = screen;
            bestArea = area;
            bestDistance = distance;
        }
    }
    return best;
}
