/*
 * Turns a failure into a critical message box: an exception becomes a message, and the
 * executable's name becomes the title. The final period is added only on the path through
 * showErrorReport; showErrorBox takes its text unchanged.
 */
#include "ErrorReport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>

#include <new>

UserError::UserError(const QString& message)
    : std::runtime_error(message.toStdString()), message_(message)
{
}

QString errorReportTitle(const QString& executablePath)
{
    QString name = QFileInfo(executablePath).fileName();
    // The first dot counts, not the last: "TOOL.x.EXE" becomes "TOOL", then "Tool".
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    if (name.size() > 1)
        name = name.left(1) + name.mid(1).toLower();
    return name;
}

QString errorReportText(const QString& message)
{
    // A final "t" or "?" gets a period, while "!" has a lower code than "." and stays as it is.
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}

QString currentExceptionMessage(const std::exception_ptr& error)
{
    try {
        // error must not be null. The handlers for UserError and bad_alloc precede std::exception,
        // their base, which would otherwise catch them first.
        std::rethrow_exception(error);
    } catch (const UserError& e) {
        return e.message();
    } catch (const std::bad_alloc&) {
        return QStringLiteral("メモリが足りません");
    } catch (const std::exception& e) {
        // The engine's and the standard library's texts are UTF-8 (or ASCII).
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("不明な例外が発生しました");
    }
}

void showErrorReport(const QString& message)
{
    showErrorBox(errorReportText(message), ErrorBoxButton::Ok);
}

void showErrorBox(const QString& text, ErrorBoxButton button)
{
    QMessageBox box(QMessageBox::Critical,
                    errorReportTitle(QCoreApplication::applicationFilePath()), text,
                    button == ErrorBoxButton::Close ? QMessageBox::Close : QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}
