#include "SaveDialog.h"

#include "PathLimits.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QPointer>
#include <QScreen>
#include <QTimer>

namespace {

// Once the dialog is on screen it is moved, size unchanged, to the middle of
// the active window's monitor horizontally, with its top edge a third of the
// way down the room the monitor leaves above and below it.
class Placer : public QObject {
public:
    explicit Placer(QWidget* dialog, QWidget* parent)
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
        QWidget* anchor = QApplication::activeWindow();
        if (!anchor || anchor == dialog_)
            anchor = parent_ ? parent_->window() : nullptr;
        QScreen* screen = anchor ? anchor->screen() : dialog_->screen();
        if (!screen)
            return;
        const QRect monitor = screen->geometry();
        const QSize frame = dialog_->frameGeometry().size();
        const int x = monitor.x() + qMax(0, monitor.width() - frame.width()) / 2;
        const int y = monitor.y() + qMax(0, monitor.height() - frame.height()) / 3;
        dialog_->move(x, y);
    }

    QWidget* dialog_;
    QPointer<QWidget> parent_;
};

} // namespace

bool SaveDialog::Execute(QWidget* parent)
{
    // Qt's own dialog rather than the desktop's: only it can be placed and
    // keeps the options below on every desktop.
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOptions(QFileDialog::DontConfirmOverwrite | QFileDialog::DontUseNativeDialog);
    if (!FileName.isEmpty())
        dialog.selectFile(FileName);
    new Placer(&dialog, parent);

    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return false;
    const QByteArray native = QFile::encodeName(chosen.first());
    if (platform::pathExceedsSystemLimit(std::string_view(native.constData(), size_t(native.size()))))
        return false;
    FileName = chosen.first();
    return true;
}
