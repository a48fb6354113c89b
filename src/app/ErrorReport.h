#pragma once
// The program's standard error report: a critical message box with an OK
// button, titled after the executable, shown for every failure that reaches
// the UI thread's event loop.

#include <QString>

#include <exception>
#include <stdexcept>
#include <utility>

// A failure whose message is meant for the user as it stands (the report
// adds its final "." by the rule of errorReportText).
class UserError : public std::runtime_error {
public:
    explicit UserError(const QString& message);
    const QString& message() const noexcept { return message_; }

private:
    QString message_;
};

// The report's title: the executable's file name without its folder, cut at
// its first ".", every character after the first in lower case.
QString errorReportTitle(const QString& executablePath);

// The report's text: the message, followed by "." when the message is not
// empty and its last code unit is above that of ".".
QString errorReportText(const QString& message);

// Shows the report for message, modal, over the active window, and returns
// when the user has closed it.
void showErrorReport(const QString& message);

// The box every error of the program is shown in: the report's icon and
// title, text as it stands, and one button, OK or Close (the look of the
// style manager's own message). showErrorReport is this with the report's
// text and OK.
enum class ErrorBoxButton { Ok, Close };
void showErrorBox(const QString& text, ErrorBoxButton button);

// The message the report shows for an exception in flight: UserError's own
// text, "メモリが足りません" for a failed allocation, what() of other
// standard exceptions, a fixed text for anything else.
QString currentExceptionMessage(const std::exception_ptr& error);

// Runs f and shows the report for any exception that leaves it. Qt's own
// code is built without exception support, so handlers wrapped in this keep
// exceptions from ever unwinding through it.
template <class F>
void reportingErrors(F&& f)
{
    try {
        std::forward<F>(f)();
    } catch (...) {
        showErrorReport(currentExceptionMessage(std::current_exception()));
    }
}
