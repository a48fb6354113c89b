/*
 * Turns the command line into a folder, a help or version request, or an error.
 * answerWithoutWindow parses argv and prints whatever needs no window; parseStartupArguments can
 * then be run again on Qt's own list. The folder stays as typed until openFolderArgument makes it
 * absolute through folderFromArgument.
 */
#include "StartupArguments.h"

#include "PrintForwarding.h"
#include "Unit1.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace {

// Qt's own options (QGuiApplication's, its X11 ones and QApplication's),
// with one or two leading dashes as Qt takes them: QApplication removes
// them from the arguments, and a parse made before it exists skips them.
// Returns how many arguments the option spans (0: not Qt's).
int qtOptionLength(const QString& argument)
{
    static const QStringList withValue = {
        QStringLiteral("platform"),      QStringLiteral("platformpluginpath"), QStringLiteral("platformtheme"),
        QStringLiteral("plugin"),        QStringLiteral("qwindowgeometry"),    QStringLiteral("qwindowicon"),
        QStringLiteral("qwindowtitle"),  QStringLiteral("session"),            QStringLiteral("display"),
        QStringLiteral("geometry"),      QStringLiteral("title"),              QStringLiteral("name"),
        QStringLiteral("style"),         QStringLiteral("stylesheet")};
    static const QStringList alone = {QStringLiteral("reverse"), QStringLiteral("widgetcount"),
                                      QStringLiteral("testability"), QStringLiteral("nograb"),
                                      QStringLiteral("dograb"), QStringLiteral("sync")};
    if (!argument.startsWith(u'-'))
        return 0;
    QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
    // Tested before the general "=" case, which would return 0 because this name is not in
    // withValue.
    if (name.startsWith(QLatin1String("qmljsdebugger=")))
        return 1;
    // A value joined by "=" belongs to the same argument: "-style=x" spans 1, "-style x" spans 2.
    // A name from alone takes no value, so "-sync=1" gives 0 and ends up as an unknown option.
    if (const qsizetype eq = name.indexOf(u'='); eq > 0) {
        name.truncate(eq);
        return withValue.contains(name) ? 1 : 0;
    }
    if (withValue.contains(name))
        return 2;
    return alone.contains(name) ? 1 : 0;
}

} // namespace

StartupArguments parseStartupArguments(const QStringList& arguments)
{
    StartupArguments result;
    bool optionsEnded = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (!optionsEnded) {
            if (const int span = qtOptionLength(argument)) {
                // The loop's own ++i passes the option itself, so a span of 2 adds 1 here for its
                // value. If the value is missing at the end, i runs past the size and the loop
                // ends.
                i += span - 1;
                continue;
            }
        }
        if (!optionsEnded && argument == QLatin1String("--")) {
            // Only the first "--" is consumed; a second one is taken as a folder name.
            optionsEnded = true;
        } else if (!optionsEnded && (argument == QLatin1String("--help") || argument == QLatin1String("-h"))) {
            result.helpAsked = true;
        } else if (!optionsEnded && argument == QLatin1String("--version")) {
            result.versionAsked = true;
        } else if (!optionsEnded && argument.startsWith(u'-') && argument.size() > 1) {
            // A lone "-" does not get here and counts as a folder.
            result.error = QStringLiteral("不明なオプションです: %1").arg(argument);
            return result;
        } else if (result.folder.isEmpty()) {
            // An empty argument leaves folder empty, so a later argument can still fill it without
            // an error.
            result.folder = argument;
        } else {
            result.error = QStringLiteral("フォルダーは一つだけ指定できます: %1").arg(argument);
            return result;
        }
    }
    return result;
}

QString startupUsage()
{
    return QStringLiteral(
        "使い方: ramulet [フォルダー]\n"
        "ウィンドウを開き、フォルダーが指定されていればその一覧を作成します。\n"
        "\n"
        "  -h, --help   この説明を表示して終了します\n"
        "  --version    バージョンを表示して終了します\n"
        "  -o ファイル  ウィンドウを開かずに一覧をファイルに保存します\n"
        "               （ramulet --print -o ファイル と同じ）\n"
        "\n"
        "ウィンドウを開かずに一覧を書くには: ramulet --print [オプション] フォルダー\n"
        "（詳しくは ramulet --print --help）\n");
}

std::optional<int> answerWithoutWindow(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const StartupArguments parsed = parseStartupArguments(arguments);
    // The console has to be attached before the first output below.
    if (!parsed.error.isEmpty() || parsed.helpAsked || parsed.versionAsked)
        useParentConsole();
    // Errors come first: "--help --bad" sets both helpAsked and error, and ends with status 2.
    if (!parsed.error.isEmpty()) {
        std::fprintf(stderr, "ramulet: %s\n%s", qPrintable(parsed.error), qPrintable(startupUsage()));
        return 2;
    }
    if (parsed.helpAsked) {
        std::fputs(qPrintable(startupUsage()), stdout);
        return 0;
    }
    if (parsed.versionAsked) {
        std::printf("Ramulet %s\n", RAMULET_VERSION);
        return 0;
    }
    return std::nullopt;
}

QString folderFromArgument(const QString& argument)
{
    if (argument.isEmpty())
        return {};
    // cleanPath works on the text alone, so links are not resolved: with /home/a as the current
    // folder, "b/../c/" becomes "/home/a/c".
    return QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(argument).absoluteFilePath()));
}

void openFolderArgument(TForm1& form, const QString& argument)
{
    form.openFolder(folderFromArgument(argument));
}
