#include "ErrorText.h"
#include "FixtureTree.h"
#include "ListingSaver.h"
#include "PathLimits.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using savefile::SaveResult;
using savefile::SaveStatus;

namespace {

// The message as the window shows it.
QString messageOf(const SaveResult& result) { return QString::fromStdString(result.message); }

// The editor as the window sets it up: UTF-8 document, LF line ends.
std::unique_ptr<QsciScintilla> makeEditor(const QString& text = {})
{
    auto editor = std::make_unique<QsciScintilla>();
    editor->setUtf8(true);
    editor->setEolMode(QsciScintilla::EolUnix);
    editor->setText(text);
    return editor;
}

// The document's own bytes: QsciScintilla::text() drops a leading U+FEFF.
QByteArray documentBytes(QsciScintilla& editor)
{
    const long length = editor.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    return editor.bytes(0, int(length)).left(length);
}

QStringList folderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// Raw little-endian bytes of the given UTF-16 units, behind FF FE.
QByteArray bomAndUnits(std::initializer_list<char16_t> units)
{
    QByteArray bytes("\xFF\xFE", 2);
    for (char16_t u : units) {
        bytes.append(char(u & 0xFF));
        bytes.append(char(u >> 8));
    }
    return bytes;
}

QByteArray bomAndAscii(const char* text)
{
    QByteArray bytes("\xFF\xFE", 2);
    for (const char* p = text; *p; ++p) {
        bytes.append(*p);
        bytes.append('\0');
    }
    return bytes;
}

// Sets or clears the immutable attribute, which stops even root from
// creating files in a folder or writing a file. False when the file system
// or the process's capabilities do not allow it.
bool setImmutable(const QString& path, bool on)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

const char* const kFileSizeChild = "--save-under-file-size-limit";

// Runs in a child process: saves a text far bigger than a lowered
// RLIMIT_FSIZE over path and prints the result's message.
int saveUnderFileSizeLimit(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString path = QString::fromLocal8Bit(argv[2]);
    const rlim_t limit = std::strtoull(argv[3], nullptr, 10);

    QString text;
    for (int i = 0; i < 20000; ++i)
        text += QStringLiteral("\t\tファイル_%1.txt\n").arg(i);
    const auto editor = makeEditor(text);

    const rlimit lowered = {limit, limit};
    if (::setrlimit(RLIMIT_FSIZE, &lowered) != 0)
        return 3;
    const SaveResult result = saveListing(*editor, path);
    std::fputs(result.message.c_str(), stdout);
    if (documentBytes(*editor) != text.toUtf8())
        return 4;
    return result.status == SaveStatus::Failed ? 0 : 2;
}

} // namespace

class TestSaveListing : public QObject {
    Q_OBJECT

private slots:
    void bytes_data();
    void bytes();
    void chunkEdges_data();
    void chunkEdges();
    void editedText();
    void replacesExistingFile();
    void followsSymlink();
    void creationFailures_data();
    void creationFailures();
    void writeStopsShort();
    void pathTooLong_data();
    void pathTooLong();
};

void TestSaveListing::bytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("before any listing") << QString() << QByteArray("\xFF\xFE", 2);
    QTest::newRow("root and one file") << QStringLiteral("/srv/a\n\tb.txt\n")
                                       << bomAndAscii("/srv/a\r\n\tb.txt\r\n");
    QTest::newRow("kept characters")
        << QStringLiteral("\uFEFFa\u00A0b\u2028c\n日本\U0001F600\n\uFEFF")
        << bomAndUnits({0xFEFF, 'a', 0x00A0, 'b', 0x2028, 'c', '\r', '\n', 0x65E5, 0x672C, 0xD83D,
                        0xDE00, '\r', '\n', 0xFEFF});
    QTest::newRow("no final line end") << QStringLiteral("x") << bomAndAscii("x");
    QTest::newRow("empty lines") << QStringLiteral("\n\n") << bomAndAscii("\r\n\r\n");
    // Text put in by program or an unconverted paste may hold other line
    // ends; each is one line break in the box and is written as one CR LF.
    QTest::newRow("other line ends") << QStringLiteral("a\r\nb\rc\r\r\nd\r")
                                     << bomAndAscii("a\r\nb\r\nc\r\n\r\nd\r\n");
}

void TestSaveListing::bytes()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const auto editor = makeEditor(text);
    const QString path = dir.filePath(QStringLiteral("listing.txt"));

    const SaveResult result = saveListing(*editor, path);

    QCOMPARE(result.status, SaveStatus::Saved);
    QCOMPARE(messageOf(result), QString());
    QCOMPARE(readFile(path), expected);
    QCOMPARE(documentBytes(*editor), text.toUtf8());
}

void TestSaveListing::chunkEdges_data()
{
    QTest::addColumn<qsizetype>("chunkBytes");
    // Every small size puts chunk edges inside every multi-byte character
    // and between CR and LF somewhere in the text below.
    for (qsizetype size : {1, 2, 3, 4, 5, 7, 64})
        QTest::addRow("%lld bytes", qlonglong(size)) << size;
    QTest::newRow("default") << kSaveChunkBytes;
}

void TestSaveListing::chunkEdges()
{
    QFETCH(qsizetype, chunkBytes);
    QString text;
    // Longer than the default chunk, so that it too is crossed.
    for (int i = 0; text.size() < 3 * kSaveChunkBytes; ++i)
        text += QStringLiteral("\t\u00E9\u65E5\U0001F600_%1\r\n\t\t\u3042.txt\n").arg(i);
    const auto editor = makeEditor(text);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out"));

    QCOMPARE(saveListing(*editor, path, chunkBytes).status, SaveStatus::Saved);

    QString expectedText = text;
    expectedText.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\n', QStringLiteral("\r\n"));
    QByteArray expected("\xFF\xFE", 2);
    for (QChar c : std::as_const(expectedText)) {
        expected.append(char(c.unicode() & 0xFF));
        expected.append(char(c.unicode() >> 8));
    }
    const QByteArray actual = readFile(path);
    QCOMPARE(actual.size(), expected.size());
    QVERIFY(actual == expected);
}

void TestSaveListing::editedText()
{
    const auto editor = makeEditor(QStringLiteral("/srv/a\n\tb.txt\n\tc.txt\n"));
    // As the user would: append to a line, break it, remove another line.
    editor->setCursorPosition(1, 6);
    QTest::keyClicks(editor->viewport(), QStringLiteral("x"));
    QTest::keyClick(editor->viewport(), Qt::Key_Return);
    QTest::keyClicks(editor->viewport(), QStringLiteral("new"));
    editor->setSelection(3, 0, 4, 0);
    editor->removeSelectedText();
    QCOMPARE(editor->text(), QStringLiteral("/srv/a\n\tb.txtx\nnew\n"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("edited.txt"));

    QCOMPARE(saveListing(*editor, path).status, SaveStatus::Saved);

    QCOMPARE(readFile(path), bomAndAscii("/srv/a\r\n\tb.txtx\r\nnew\r\n"));
}

void TestSaveListing::replacesExistingFile()
{
    QTemporaryDir dir;
    // No extension: the name is used as given, nothing is added.
    const QString path = dir.filePath(QStringLiteral("listing"));
    QVERIFY(makeFile(path, QByteArray(5000, 'o')));
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    const auto editor = makeEditor(QStringLiteral("new\n"));

    const SaveResult result = saveListing(*editor, path);

    QCOMPARE(result.status, SaveStatus::Saved);
    QCOMPARE(readFile(path), bomAndAscii("new\r\n"));
    QCOMPARE(folderEntries(dir.path()), QStringList{QStringLiteral("listing")});
    struct stat st = {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
    QCOMPARE(st.st_mode & 07777, mode_t(0640));

    // A file that did not exist gets the usual mode for new files.
    const QString fresh = dir.filePath(QStringLiteral("fresh"));
    QCOMPARE(saveListing(*editor, fresh).status, SaveStatus::Saved);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    QCOMPARE(::stat(QFile::encodeName(fresh).constData(), &st), 0);
    QCOMPARE(st.st_mode & 07777, mode_t(0666 & ~mask));
}

void TestSaveListing::followsSymlink()
{
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("real.txt"));
    const QString link = dir.filePath(QStringLiteral("link.txt"));
    QVERIFY(makeFile(real, "old"));
    QVERIFY(QFile::link(real, link));
    const auto editor = makeEditor(QStringLiteral("a"));

    QCOMPARE(saveListing(*editor, link).status, SaveStatus::Saved);

    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(readFile(real), bomAndAscii("a"));
}

void TestSaveListing::creationFailures_data()
{
    QTest::addColumn<QString>("relativePath");
    QTest::addColumn<QString>("description");
    QTest::addColumn<bool>("lockFolder");

    QTest::newRow("missing folder") << "missing/out.txt" << "ファイルまたはフォルダーが見つかりません" << false;
    QTest::newRow("path through a file") << "keep.txt/out.txt" << "フォルダーではありません" << false;
    QTest::newRow("folder in the way") << "sub" << "フォルダーです" << false;
    QTest::newRow("name too long") << QString(256, u'n') << "ファイル名が長すぎます" << false;
    QTest::newRow("no permission") << "keep.txt"
                                   << (::geteuid() == 0 ? "この操作は許可されていません" : "アクセスが拒否されました")
                                   << true;
}

void TestSaveListing::creationFailures()
{
    QFETCH(QString, relativePath);
    QFETCH(QString, description);
    QFETCH(bool, lockFolder);
    QTemporaryDir dir;
    const QByteArray old = "old content\r\n";
    QVERIFY(makeFile(dir.filePath(QStringLiteral("keep.txt")), old));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    const QStringList before = folderEntries(dir.path());
    const QString path = dir.filePath(relativePath);

    struct Unlock {
        QString folder;
        QString file;
        ~Unlock()
        {
            if (!folder.isEmpty()) {
                setImmutable(file, false);
                setImmutable(folder, false);
                QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            }
        }
    } unlock;
    if (lockFolder) {
        // Neither the folder nor the file may be changed: a writable file in
        // a locked folder is saved in place. Root passes mode checks, so it
        // gets a folder and a file nobody may change.
        const QString file = dir.filePath(QStringLiteral("keep.txt"));
        unlock.folder = dir.path();
        unlock.file = file;
        if (::geteuid() == 0) {
            if (!setImmutable(file, true) || !setImmutable(dir.path(), true))
                QSKIP("the immutable attribute cannot be set here");
        } else {
            QVERIFY(QFile::setPermissions(file, QFile::ReadOwner));
            QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
        }
    }
    const QString text = QStringLiteral("/srv/a\n\tb.txt\n");
    const auto editor = makeEditor(text);

    const SaveResult result = saveListing(*editor, path);

    QCOMPARE(result.status, SaveStatus::Failed);
    QCOMPARE(messageOf(result), QStringLiteral("ファイル \"%1\" を作成できません。%2").arg(path, description));
    QCOMPARE(documentBytes(*editor), text.toUtf8());
    QCOMPARE(folderEntries(dir.path()), before);
    QCOMPARE(readFile(dir.filePath(QStringLiteral("keep.txt"))), old);
}

void TestSaveListing::writeStopsShort()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("listing.txt"));
    QByteArray old;
    for (int i = 0; i < 1000; ++i)
        old += "old line " + QByteArray::number(i) + "\r\n";
    QVERIFY(makeFile(path, old));

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    // A limit that falls inside a chunk's write, so the system first takes
    // part of it and then refuses the rest.
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(kFileSizeChild), path, QStringLiteral("100001")});
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);

    QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()),
             path + QStringLiteral(" に書き込めません: ファイルが大きすぎます"));
    QVERIFY(readFile(path) == old);
    QCOMPARE(folderEntries(dir.path()), QStringList{QStringLiteral("listing.txt")});
}

void TestSaveListing::pathTooLong_data()
{
    QTest::addColumn<int>("extraBytes");
    QTest::addColumn<bool>("tooLong");
    // Relative to the longest path the system takes (PATH_MAX with its zero).
    QTest::newRow("longest accepted") << -1 << false;
    QTest::newRow("one byte more") << 0 << true;
    QTest::newRow("far beyond") << 1000 << true;
}

void TestSaveListing::pathTooLong()
{
    QFETCH(int, extraBytes);
    QFETCH(bool, tooLong);
    QTemporaryDir dir;
    // Folders of "é" (two bytes each): the limit counts bytes, not characters.
    QString path = dir.path();
    const QString part = QStringLiteral("/") + QString(100, u'\u00E9');
    while (QFile::encodeName(path + part).size() < PATH_MAX + extraBytes)
        path += part;
    path += QStringLiteral("/") + QString(PATH_MAX + extraBytes - QFile::encodeName(path).size() - 1, u'x');
    QCOMPARE(QFile::encodeName(path).size(), PATH_MAX + extraBytes);
    const auto editor = makeEditor(QStringLiteral("text\n"));

    const SaveResult result = saveListing(*editor, path);

    QCOMPARE(platform::pathExceedsSystemLimit(QFile::encodeName(path).toStdString()), tooLong);
    if (tooLong) {
        QCOMPARE(result.status, SaveStatus::PathTooLong);
        QCOMPARE(messageOf(result), QString());
    } else {
        // Within the limit the system is asked, and its folders are missing.
        QCOMPARE(result.status, SaveStatus::Failed);
        QVERIFY2(messageOf(result).endsWith(QStringLiteral("ファイルまたはフォルダーが見つかりません")), qPrintable(messageOf(result)));
    }
    QCOMPARE(folderEntries(dir.path()), QStringList());
}

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], kFileSizeChild) == 0)
        return saveUnderFileSizeLimit(argc, argv);
    QApplication app(argc, argv);
    TestSaveListing test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_save_listing.moc"
