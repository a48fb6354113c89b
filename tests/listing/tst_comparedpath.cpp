// The whole path of what a comparison names (a change, a folder not
// compared): the compared folder's path and the relative path joined with
// the listing's own separator, once, as the window's 比較… and the command
// line both name them. In the table "|" stands for the separator.

#include "FolderReader.h"
#include "ListingCompare.h"

#include <QTest>

#include <algorithm>
#include <string>

namespace {

std::string native(QByteArray text)
{
    std::string out = text.toStdString();
    std::replace(out.begin(), out.end(), '|', listing::kPathSeparator);
    return out;
}

} // namespace

class ComparedPathTest : public QObject {
    Q_OBJECT
private slots:
    void joinedBelowTheRoot_data()
    {
        QTest::addColumn<QByteArray>("root");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("whole");
        QTest::newRow("an entry in a sub-folder") << QByteArray("|tree") << QByteArray("a|locked")
                                                  << QByteArray("|tree|a|locked");
        QTest::newRow("a root that ends with the separator") << QByteArray("|") << QByteArray("locked")
                                                             << QByteArray("|locked");
        QTest::newRow("the root itself") << QByteArray("|tree") << QByteArray() << QByteArray("|tree");
    }

    void joinedBelowTheRoot()
    {
        QFETCH(QByteArray, root);
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, whole);
        QCOMPARE(listing::pathBelowRoot(native(root), native(path)), native(whole));
    }
};

QTEST_MAIN(ComparedPathTest)
#include "tst_comparedpath.moc"
