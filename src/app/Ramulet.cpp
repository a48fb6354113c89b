// Ramulet: writes an indented tree listing of a folder.

#include "DisplayCheck.h"
#include "ErrorReport.h"
#include "HeapTuning.h"
#include "PrintForwarding.h"
#include "RamuletApplication.h"
#include "SkyStyle.h"
#include "StandardDescriptors.h"
#include "StartupArguments.h"
#include "Unit1.h"
#include "WindowSettings.h"

#include <QSettings>
#include <QTimer>

#include <optional>

int main(int argc, char* argv[])
{
    // Before anything opens a file (the settings, a save): a closed standard
    // error must not turn a file into the place messages go.
    platform::openClosedStandardDescriptors();
    forwardToPrintCommandIfAsked(argc, argv);
    // Answered before the application object exists: it needs a display.
    if (const std::optional<int> status = answerWithoutWindow(argc, argv))
        return *status;
    if (const std::optional<int> status = refuseWithoutDisplay(argc, argv))
        return *status;
    tuneHeapForListings();
    // Every size and position is designed at 96 DPI; Qt scales them to the
    // screen the window is on.
    std::optional<DisplayFailureGuard> displayFailure(std::in_place);
    RamuletApplication app(argc, argv);
    displayFailure.reset();

    // Read again from Qt's own list, which holds the folder's name as the
    // system gave it (on Windows, from the wide command line).
    const StartupArguments arguments = parseStartupArguments(QCoreApplication::arguments());

    applyStyle(app, QStringLiteral("Sky"));

    TForm1 form;
    Form1 = &form;
    const std::unique_ptr<QSettings> settings = openUserSettings();
    restoreWindowSettings(form, *settings);
    form.show();
    if (!arguments.folder.isEmpty()) {
        // Once the window is up, so that it shows while the listing starts
        // and over any message about the folder.
        QTimer::singleShot(0, &form, [&form, folder = arguments.folder] {
            reportingErrors([&] { openFolderArgument(form, folder); });
        });
    }
    const int result = app.exec();
    storeWindowSettings(form, *settings);
    Form1 = nullptr;
    return result;
}
