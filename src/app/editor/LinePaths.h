#pragma once
// Where a line of the listing stands in the tree: the path of the folder
// that holds its entry, found by walking up to the lines with less indent
// and joining their texts to the root line's path.
//
// Each line's indent level is kept, so that a walk up reads no text but the
// lines it names: in a folder of 100,000 files the way up from the last one
// passes its siblings in an array instead of the document. The levels are
// read as the text arrives (in slices, while the window is idle) and follow
// every edit through the box's reports of changes.

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class ListedNames;
class ListingMemo;
struct LineChange;

struct LinePath {
    // The folder that holds the entry, and the entry's full path; both empty
    // where the line stands in no tree (no indent, an empty line). On the
    // root line both are the root.
    QString folder;
    QString path;
    // The same as the file system's bytes (see NativePath.h): the real names
    // of the lines as the listing wrote them, where path and folder are their
    // text form.
    QByteArray nativeFolder;
    QByteArray nativePath;
    // A line on the way (the line itself or one above it that names a folder
    // of its path) has been edited since the listing wrote it: its text
    // stands in for its entry's name.
    bool fromEditedText = false;
    bool isEmpty() const { return path.isEmpty(); }
    bool operator==(const LinePath&) const = default;
};

class LinePaths : public QObject {
    Q_OBJECT

public:
    explicit LinePaths(ListingMemo* memo, QObject* parent = nullptr);

    // The listing's indent unit ("\t" by default); kept across listings.
    void setIndentUnit(std::string unit);
    // Where the real names of the lines the listing wrote are kept; without,
    // every path is read from the text.
    void setListedNames(ListedNames* names) { names_ = names; }

    LinePath pathOf(long line);
    // The indent level of line, as the walk sees it.
    unsigned level(long line);
    // Reads the levels of every line now (the benchmark's cold start).
    void readAll();

private:
    void aboutToChange(const LineChange& change);
    void forgetDocument();
    // Brings the levels in line with the change reported last, which has
    // been made by now: its lines are read again.
    void settle();
    void checkDocument();
    // Reads levels of lines from levels_.size() up to and including last.
    void readUpTo(long last);
    // Reads the levels of lines first to last into out.
    void readLines(long first, long last, std::uint16_t* out);
    // Reads the run of unknown levels that holds line.
    void readUnknown(long line);
    std::string_view lineText(long line, std::size_t& textStart);
    void readSlice();

    ListingMemo* memo_;
    ListedNames* names_ = nullptr;
    std::string unit_ = "\t";
    // One entry per line from the first; kUnknown for lines to read again.
    std::vector<std::uint16_t> levels_;
    // The change reported last: the lines it touched, and the line count
    // before it.
    struct Pending {
        long first = -1;
        long last = -1;
        long linesBefore = 0;
    } pending_;
    QTimer slice_;
};
