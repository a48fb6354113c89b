#pragma once
// The application object: Japanese for Qt's own texts whatever the user's
// locale, the program's icon and version, and the standard error report for
// every exception that escapes an event handler.

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QTranslator>

class RamuletApplication : public QApplication {
    Q_OBJECT

public:
    RamuletApplication(int& argc, char** argv);

    // Delivers the event; an exception that escapes its handler is shown by
    // the standard error report and the program goes on.
    bool notify(QObject* receiver, QEvent* event) override;

    // True when Qt's Japanese translation was found and installed.
    bool hasJapaneseTranslation() const { return japaneseLoaded_; }

private:
    QTranslator qtJapanese_;
    bool japaneseLoaded_ = false;
};

// The program's icon in every size it ships, from the resources.
QIcon applicationIcon();

// The window's font: "Segoe UI" 9 pt where it exists, otherwise a font that
// carries the Japanese captions. Dialogs and menus use it too.
QFont windowFont();
