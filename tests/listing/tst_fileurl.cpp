// The links of a page's names (--file-links): each name's bytes
// percent-encoded, and the root's URL relative to the page where both sit
// below the same top folder, a whole file:// URL otherwise.

#include "FileUrl.h"

#include <QTest>

// Each test is a pair: a _data function fills a table of rows, and Qt Test runs the function of
// the same name once per row. A row holds the input bytes and the exact bytes expected; the body
// fetches them by column name, calls into listing with std::string copies and compares the result
// as QByteArray. No row creates the folders it names.
class FileUrlTest : public QObject {
    Q_OBJECT

private slots:
    void percentEncoded_data();
    void percentEncoded();
    void fileLinkBase_data();
    void fileLinkBase();
};

void FileUrlTest::percentEncoded_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("encoded");
    QTest::newRow("unreserved kept") << QByteArray("Az09-._~") << QByteArray("Az09-._~");
    QTest::newRow("space, #, %, ?") << QByteArray("a b#c%d?e") << QByteArray("a%20b%23c%25d%3Fe");
    // A slash is encoded too, because the input is a single name and not a path; the separators in
    // the fileLinkBase rows stay plain.
    QTest::newRow("slash, colon, plus, ampersand") << QByteArray("/:+&") << QByteArray("%2F%3A%2B%26");
    QTest::newRow("Japanese, as UTF-8") << QByteArray("日本") << QByteArray("%E6%97%A5%E6%9C%AC");
    // Neither byte is valid UTF-8, yet each keeps its own value as a triplet instead of becoming a
    // replacement character.
    QTest::newRow("not UTF-8, its bytes") << QByteArray("bad\xFF\x80") << QByteArray("bad%FF%80");
}

void FileUrlTest::percentEncoded()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, encoded);
    QCOMPARE(QByteArray::fromStdString(listing::percentEncoded(name.toStdString())), encoded);
}

void FileUrlTest::fileLinkBase_data()
{
    QTest::addColumn<QByteArray>("root");
    QTest::addColumn<QByteArray>("pageFolder");
    QTest::addColumn<QByteArray>("base");
    // The base ends in a slash here as in the other rows, so an encoded name can follow it
    // directly.
    QTest::newRow("the page's own folder") << QByteArray("/srv/share") << QByteArray("/srv/share") << QByteArray("./");
    QTest::newRow("below the page") << QByteArray("/srv/share/a b") << QByteArray("/srv/share")
                                    << QByteArray("a%20b/");
    // Only /mnt is shared: one step up leaves catalogues, then the path goes down through
    // disk1/photos.
    QTest::newRow("beside the page") << QByteArray("/mnt/disk1/photos") << QByteArray("/mnt/catalogues")
                                     << QByteArray("../disk1/photos/");
    QTest::newRow("above the page") << QByteArray("/home/u") << QByteArray("/home/u/docs/pages")
                                    << QByteArray("../../");
    // The first components, media and home, differ, so no relative form is used. A bare # would
    // start the URL's fragment.
    QTest::newRow("another top folder") << QByteArray("/media/usb/#1") << QByteArray("/home/u")
                                        << QByteArray("file:///media/usb/%231/");
    QTest::newRow("no page folder (standard output)") << QByteArray("/data/日本") << QByteArray()
                                                      << QByteArray("file:///data/%E6%97%A5%E6%9C%AC/");
    // The root adds no component of its own, so the URL must not gain a fourth slash.
    QTest::newRow("the root is /") << QByteArray("/") << QByteArray("/home/u") << QByteArray("file:///");
    // The dot is dropped and x/.. cancels out, leaving /srv/share, one step up from /srv/pages.
    QTest::newRow("dots read as they go") << QByteArray("/srv/./x/../share") << QByteArray("/srv/pages")
                                          << QByteArray("../share/");
#ifdef _WIN32
    // A drive in any case is the same drive; another drive or a share is a
    // whole URL.
    QTest::newRow("the same drive") << QByteArray("C:\\data") << QByteArray("c:\\pages") << QByteArray("../data/");
    // The drive's colon stays plain, unlike a colon inside a name.
    QTest::newRow("another drive") << QByteArray("D:\\x") << QByteArray("C:\\p") << QByteArray("file:///D:/x/");
    // The server takes the URL's host position, hence two slashes and not three.
    QTest::newRow("a share") << QByteArray("\\\\server\\share\\a b") << QByteArray("C:\\p")
                             << QByteArray("file://server/share/a%20b/");
#endif
}

void FileUrlTest::fileLinkBase()
{
    QFETCH(QByteArray, root);
    QFETCH(QByteArray, pageFolder);
    QFETCH(QByteArray, base);
    QCOMPARE(QByteArray::fromStdString(listing::fileLinkBase(root.toStdString(), pageFolder.toStdString())), base);
}

QTEST_GUILESS_MAIN(FileUrlTest)
#include "tst_fileurl.moc"
