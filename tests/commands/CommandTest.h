#pragma once
// Shared by the command tests: the real window with its dialogs answered,
// its text box read byte for byte, its walk waited for, folder trees made on
// disk, and the engine's own listing of a tree to compare against.

#include "EditorBytes.h"
#include "ListingText.h"
#include "ListingFeed.h"
#include "ListingMemo.h"
#include "TestForm.h"
#include "FixtureTree.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QString>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

// The box's text as the editor holds it (UTF-8, LF).
inline std::string memoBytes(const TForm1& form)
{
    return editorBytes(form.Memo1);
}

inline long memoLength(const TForm1& form)
{
    return form.Memo1->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
}

inline long memoCaret(const TForm1& form)
{
    return form.Memo1->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
}

inline ListingFeed* feedOf(const TForm1& form)
{
    return form.findChild<ListingFeed*>();
}

inline void clickButton(QPushButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

// Clicks "フォルダー選択" answering root and waits for the walk's end.
inline bool listAndWait(TestForm& form, const QString& root, int timeoutMs = 60000)
{
    ListingFeed* feed = feedOf(form);
    if (!feed)
        return false;
    QSignalSpy finished(feed, &ListingFeed::finished);
    form.folderAnswer = root;
    clickButton(form.Button1);
    return finished.count() > 0 || finished.wait(timeoutMs);
}

// Lets the event loop run one round at a time until the walk's first lines
// are in the box. At most one hand-over tick with lines has run when this
// returns, so a tree far larger than the feed's channel is still being walked.
inline bool pumpUntilFirstLines(TestForm& form, int timeoutMs = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (form.Memo1->lines() < 3) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QThread::msleep(5);
        QCoreApplication::processEvents();
    }
    return true;
}

// A tree whose listing is far larger than what the feed's channel holds, so
// that a walk of it is held back by a UI thread that does not drain it:
// `files` files with names of some 200 characters, then the folder "d.x"
// holding "inner.txt".
inline constexpr int kWideFiles = 20000;

inline QString wideFileName(int i)
{
    return QStringLiteral("f%1_").arg(i, 5, 10, QChar(u'0')) + QString(190, u'x') + QStringLiteral(".txt");
}

inline bool makeWideTree(const QString& root)
{
    const QByteArray base = QFile::encodeName(root) + '/';
    for (int i = 0; i < kWideFiles; ++i) {
        const QByteArray path = base + QFile::encodeName(wideFileName(i));
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0)
            return false;
        ::close(fd);
    }
    return makeDir(root + "/d.x") && makeFile(root + "/d.x/inner.txt");
}
