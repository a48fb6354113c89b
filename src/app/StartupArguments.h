#pragma once
// The command line of the window program: `ramulet [FOLDER]`. A FOLDER given
// (as a file manager does through the .desktop entry) is listed as soon as
// the window is up.

#include <QString>
#include <QStringList>

#include <optional>

class TForm1;

struct StartupArguments {
    QString folder; // as given; empty when none
    QString error;  // why the command line could not be read; empty if it could
    bool helpAsked = false;
    bool versionAsked = false;
};

// arguments[0] is the program. Qt's own options (-platform, -style...) are
// skipped, so that the arguments can be read before the application object
// exists, as well as after it has taken them out.
StartupArguments parseStartupArguments(const QStringList& arguments);

// What main() answers before anything of the window is loaded (no display
// needed): --help, --version and arguments that cannot be read. Returns the
// exit status when the process is to end with it.
std::optional<int> answerWithoutWindow(int argc, char* argv[]);

// The usage text printed for --help.
QString startupUsage();

// The folder argument as the listing's root: absolute, without a trailing
// separator except for a root, links kept as they are.
QString folderFromArgument(const QString& argument);

// Lists the folder given on the command line, or reports that it is not one.
void openFolderArgument(TForm1& form, const QString& argument);
