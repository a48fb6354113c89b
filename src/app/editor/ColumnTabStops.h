#pragma once
// The size and date columns line up in the box's own font: each line in
// sight gets tab stops of its own (Scintilla's per-line stops), its indent's
// tabs where the tab width puts them, then one stop after the widest name in
// sight and one after the widest first cell, so that every line's cells
// start at the same place whatever the font makes of the names. Lines out of
// sight get theirs when they come into sight. Off, the box keeps its plain
// tab width, as the default listing (no columns) always had.

#include <QObject>

class QsciScintilla;

class ColumnTabStops : public QObject {
    Q_OBJECT

public:
    explicit ColumnTabStops(QsciScintilla* box, QObject* parent = nullptr);

    // On for a listing with a size or date column; called at every listing.
    void setEnabled(bool on);
    bool isEnabled() const { return enabled_; }

    // The stops of the lines in sight, made again now.
    void update();

private:
    void clearAll();

    QsciScintilla* box_;
    bool enabled_ = false;
    // What the lines in sight were given last, so that the repaint the stops
    // cause does not make them again.
    long first_ = -1, last_ = -1;
    int column1_ = -1, column2_ = -1;
    bool busy_ = false;
};
