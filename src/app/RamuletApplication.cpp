/*
 * Sets the application-wide version, icon, font and translation once in the constructor, then
 * passes events through notify, which turns an escaping exception into an error report before it
 * can unwind through Qt's event loop.
 */
#include "RamuletApplication.h"

#include "ErrorReport.h"

#include <QIcon>
#include <QLibraryInfo>

RamuletApplication::RamuletApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
    setApplicationVersion(QStringLiteral(RAMULET_VERSION));
    // Ties the window to ramulet.desktop (and its icon) on Wayland and X11.
    setDesktopFileName(QStringLiteral("ramulet"));
    setWindowIcon(applicationIcon());
    setFont(windowFont());

    // installTranslator keeps a pointer to the translator, so it has to be a member that outlives
    // this constructor. If loading fails, nothing is installed.
    japaneseLoaded_ = qtJapanese_.load(
        QStringLiteral("qtbase_ja"),
        QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (japaneseLoaded_)
        installTranslator(&qtJapanese_);
}

bool RamuletApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        showErrorReport(currentExceptionMessage(std::current_exception()));
    }
    // An event whose handler threw is reported to Qt as not handled.
    return false;
}

QFont windowFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("Segoe UI"), QStringLiteral("Noto Sans CJK JP"),
                      QStringLiteral("Noto Sans JP"), QStringLiteral("sans-serif")});
    font.setPointSize(9);
    return font;
}

QIcon applicationIcon()
{
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 72, 96, 128, 256})
        icon.addFile(QStringLiteral(":/icons/ramulet-%1.png").arg(size), QSize(size, size));
    return icon;
}
