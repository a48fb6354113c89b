#pragma once
// Runs the command line (ramulet-print, or the window program with --print)
// as a separate process and collects what it wrote and its exit status.

#include "FixtureTree.h"
#include "Utf16Bytes.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

struct PrintRun {
    int exitCode = -1;
    bool crashed = false;
    bool finished = false;
    QByteArray out;
    QByteArray err;
};

inline QString printProgram()
{
    return QStringLiteral(RAMULET_PRINT_PATH);
}

inline QString windowProgram()
{
    return QStringLiteral(RAMULET_WINDOW_PATH);
}

inline PrintRun runProgram(const QString& program, const QStringList& args, const QString& workingDir = {},
                           const std::function<void(QProcess&)>& prepare = {})
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(args);
    if (!workingDir.isEmpty())
        process.setWorkingDirectory(workingDir);
    if (prepare)
        prepare(process);
    process.start();
    PrintRun run;
    if (!process.waitForStarted(30000))
        return run;
    process.closeWriteChannel();
    run.finished = process.waitForFinished(120000);
    if (!run.finished) {
        process.kill();
        process.waitForFinished();
    }
    run.crashed = process.exitStatus() == QProcess::CrashExit;
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

inline PrintRun runPrint(const QStringList& args, const QString& workingDir = {})
{
    return runProgram(printProgram(), args, workingDir);
}

// The saved format of text as the box holds it (UTF-8, LF line ends).
inline QByteArray savedFormOf(const QByteArray& utf8)
{
    return bomAndText(QString::fromUtf8(utf8).replace(u'\n', QStringLiteral("\r\n")));
}
