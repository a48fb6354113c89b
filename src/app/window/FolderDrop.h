#pragma once
// Folders dragged in from a file manager: a single local folder dropped on
// a watched widget is announced by folderDropped(); the drop is then done.
// Anything else is refused where the widget has no use for it, and left to
// the widget (the text box takes dropped text as an edit) where it has.

#include <QObject>
#include <QString>

#include <optional>

class QMimeData;
class QWidget;

// The folder a drag carries: exactly one URL, naming a local folder (links
// followed). The path is absolute, without a trailing separator except for
// a root, links kept as they are.
std::optional<QString> draggedFolder(const QMimeData* data);

class FolderDrop : public QObject {
    Q_OBJECT

public:
    explicit FolderDrop(QObject* parent = nullptr);

    // Folders dropped on widget are taken; other drags are refused unless
    // othersToWidget, which leaves them to the widget.
    void watch(QWidget* widget, bool othersToWidget);

signals:
    // Emitted once the drop is over (never inside the drop itself, so that
    // the file manager is not held while a listing starts or a question is
    // asked).
    void folderDropped(const QString& folder);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Widgets that take the drags this does not.
    QList<QObject*> passing_;
};
