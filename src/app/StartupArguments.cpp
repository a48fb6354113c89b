#include "StartupArguments.h"

#include "Unit1.h"

#include <QDir>
#include <QFileInfo>

StartupArguments parseStartupArguments(const QStringList& arguments)
{
    StartupArguments result;
    bool optionsEnded = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (!optionsEnded && argument == QLatin1String("--")) {
            optionsEnded = true;
        } else if (!optionsEnded && (argument == QLatin1String("--help") || argument == QLatin1String("-h"))) {
            result.helpAsked = true;
        } else if (!optionsEnded && argument == QLatin1String("--version")) {
            result.versionAsked = true;
        } else if (!optionsEnded && argument.startsWith(u'-') && argument.size() > 1) {
            result.error = QStringLiteral("不明なオプションです: %1").arg(argument);
            return result;
        } else if (result.folder.isEmpty()) {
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
        "\n"
        "ウィンドウを開かずに一覧を書くには: ramulet --print [オプション] フォルダー\n"
        "（詳しくは ramulet --print --help）\n");
}

QString folderFromArgument(const QString& argument)
{
    if (argument.isEmpty())
        return {};
    return QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(argument).absoluteFilePath()));
}

void openFolderArgument(TForm1& form, const QString& argument)
{
    form.openFolder(folderFromArgument(argument));
}
