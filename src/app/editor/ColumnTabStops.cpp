/*
 * Measures the text of the lines in sight in the default style's font and turns the widths into
 * tab stops for those lines. The editor's SCN_UPDATEUI drives update(), which does nothing while
 * switched off, while it is setting stops itself, or when the line range and both columns equal
 * those of the last pass. setEnabled() forgets that range, so a fresh document gets its stops even
 * where all the numbers happen to match.
 */
#include "ColumnTabStops.h"

#include <Qsci/qsciscintilla.h>

#include <QByteArray>

#include <algorithm>
#include <vector>

namespace {

using Sci = QsciScintillaBase;

// Room between a cell's end and the next column, as wide as this text in
// the box's font.
constexpr const char* kGap = "MM";

} // namespace

ColumnTabStops::ColumnTabStops(QsciScintilla* box, QObject* parent)
    : QObject(parent),
      box_(box)
{
    connect(box_, &QsciScintillaBase::SCN_UPDATEUI, this, [this] { update(); });
}

void ColumnTabStops::setEnabled(bool on)
{
    // A new listing's document has no stops: the lines in sight get theirs.
    first_ = last_ = -1;
    // Still on, the forgotten range makes update() set the stops again; still off, update()
    // returns at once.
    if (on == enabled_)
        return update();
    enabled_ = on;
    if (!on)
        clearAll();
    update();
}

void ColumnTabStops::clearAll()
{
    // Goes through the whole document, since lines scrolled out of sight keep the stops they were
    // given.
    const long lines = box_->SendScintilla(Sci::SCI_GETLINECOUNT);
    for (long line = 0; line < lines; ++line)
        box_->SendScintilla(Sci::SCI_CLEARTABSTOPS, static_cast<unsigned long>(line));
}

void ColumnTabStops::update()
{
    if (!enabled_ || busy_)
        return;
    const long lines = box_->SendScintilla(Sci::SCI_GETLINECOUNT);
    const long first = box_->SendScintilla(Sci::SCI_GETFIRSTVISIBLELINE);
    const long last = std::min(lines - 1, first + box_->SendScintilla(Sci::SCI_LINESONSCREEN) + 1);
    const int space = static_cast<int>(box_->SendScintilla(Sci::SCI_TEXTWIDTH, Sci::STYLE_DEFAULT, " "));
    const int tab = space * static_cast<int>(box_->SendScintilla(Sci::SCI_GETTABWIDTH));
    const auto width = [this](const QByteArray& text) {
        return text.isEmpty() ? 0 : static_cast<int>(box_->SendScintilla(Sci::SCI_TEXTWIDTH, Sci::STYLE_DEFAULT, text.constData()));
    };
    // The widest name and first cell in sight, and each line's indent tabs.
    int nameEnd = 0, cellWidth = 0;
    std::vector<int> leadingTabs;
    for (long line = first; line <= last; ++line) {
        const long from = box_->SendScintilla(Sci::SCI_POSITIONFROMLINE, line);
        const long to = box_->SendScintilla(Sci::SCI_GETLINEENDPOSITION, line);
        // SCI_GETTEXTRANGE writes a closing NUL after the text, so the buffer has one byte more,
        // chopped off below.
        QByteArray text(static_cast<qsizetype>(to - from + 1), '\0');
        box_->SendScintilla(Sci::SCI_GETTEXTRANGE, from, to, text.data());
        text.chop(1);
        qsizetype lead = 0;
        while (lead < text.size() && text[lead] == '\t')
            ++lead;
        leadingTabs.push_back(static_cast<int>(lead));
        const qsizetype nameStop = text.indexOf('\t', lead);
        if (nameStop < 0)
            continue;
        // With tabs of 32 pixels, two of them and a name 50 wide end at 114; a gap of 20 then puts
        // column1 at 134, and a widest cell of 60 puts column2 at 214.
        nameEnd = std::max(nameEnd, static_cast<int>(lead) * tab + width(text.mid(lead, nameStop - lead)));
        const qsizetype cellStop = text.indexOf('\t', nameStop + 1);
        cellWidth = std::max(cellWidth, width(text.mid(nameStop + 1, (cellStop < 0 ? text.size() : cellStop) - nameStop - 1)));
    }
    const int gap = width(QByteArray(kGap));
    const int column1 = nameEnd + gap;
    const int column2 = column1 + cellWidth + gap;
    if (first == first_ && last == last_ && column1 == column1_ && column2 == column2_)
        return;
    first_ = first;
    last_ = last;
    column1_ = column1;
    column2_ = column2;
    busy_ = true;
    for (long line = first; line <= last; ++line) {
        const auto l = static_cast<unsigned long>(line);
        box_->SendScintilla(Sci::SCI_CLEARTABSTOPS, l);
        // Without stops for its indent, a line's first leading tab would jump straight to column1.
        for (int k = 1; k <= leadingTabs[static_cast<std::size_t>(line - first)]; ++k)
            box_->SendScintilla(Sci::SCI_ADDTABSTOP, l, static_cast<long>(k * tab));
        box_->SendScintilla(Sci::SCI_ADDTABSTOP, l, static_cast<long>(column1));
        box_->SendScintilla(Sci::SCI_ADDTABSTOP, l, static_cast<long>(column2));
    }
    busy_ = false;
}
