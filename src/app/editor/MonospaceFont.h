#pragma once
// The family of 表示 > 等幅フォント: one font whose Latin letters, digits
// and box-drawing characters (the tree lines' │ ├ └ ─) are all one cell
// wide and whose kana and kanji are exactly two, so that names and tree
// lines stand on one grid. D2Coding is such a font (Debian's
// fonts-naver-d2coding; the Windows packages bring it along in fonts/ beside
// the program). The kanji
// it lacks come from a Japanese font of the same em, which keeps the grid:
// its Japanese forms rather than whatever the system would pick. On Windows
// without it (the program copied without its fonts folder), MS Gothic keeps
// names and columns on the grid, though its box drawing is two cells wide,
// as in the JIS fonts.

#include <QString>

class QFont;

// The first installed family of the above; empty when none is, and the box
// keeps its designed font.
QString monospaceFamily();

// For the box's line height: the lines' extra ascent and descent (0 or
// less) that make the vertical bar of family at font's size reach from the
// top of a line to its bottom, so that the bars of lines one below the
// other join. ascent and descent are those the box gives the font.
struct LineTrim {
    int ascent = 0;
    int descent = 0;
};
LineTrim joinedBarsTrim(const QFont& font, int ascent, int descent);
