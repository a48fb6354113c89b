/*
 * Turns a drag that carries one local folder into a folderDropped signal. watch installs the
 * filter on a widget, and eventFilter tests drag enter, move and drop events with draggedFolder: a
 * folder is taken here, while other drags are refused or, for widgets in passing_, handed on.
 */
#include "FolderDrop.h"

#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

std::optional<QString> draggedFolder(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return std::nullopt;
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile())
        return std::nullopt;
    const QString path = QDir::cleanPath(QFileInfo(urls.front().toLocalFile()).absoluteFilePath());
    if (!QFileInfo(path).isDir())
        return std::nullopt;
    return QDir::toNativeSeparators(path);
}

FolderDrop::FolderDrop(QObject* parent)
    : QObject(parent)
{
}

void FolderDrop::watch(QWidget* widget, bool othersToWidget)
{
    widget->setAcceptDrops(true);
    widget->installEventFilter(this);
    if (othersToWidget)
        passing_ << widget;
}

bool FolderDrop::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        break;
    default:
        return QObject::eventFilter(watched, event);
    }
    // Drag enter and move events derive from QDropEvent, so one cast serves all three.
    auto* drop = static_cast<QDropEvent*>(event);
    const std::optional<QString> folder = draggedFolder(drop->mimeData());
    if (!folder) {
        if (passing_.contains(watched))
            return false;
        drop->ignore();
        return true;
    }
    // A listing reads the folder; nothing is moved or linked.
    if (drop->possibleActions() & Qt::CopyAction) {
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
    } else {
        drop->acceptProposedAction();
    }
    if (event->type() == QEvent::Drop) {
        const QString path = *folder;
        // The path is captured by value because folder is gone when the queued call runs; if this
        // object is destroyed first, the call is dropped.
        QMetaObject::invokeMethod(this, [this, path] { emit folderDropped(path); }, Qt::QueuedConnection);
    }
    return true;
}
