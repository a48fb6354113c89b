#pragma once
// A share (slowfs, see SlowFs.h) on which a walk's read hangs until
// release(), for the tests of what shows before such a read and of stops
// while it hangs. The read that hangs is
//  - a reader thread's: the walk starts at the share, where every read has
//    to wait, so reader threads read, and the folder "stuck" (which the
//    source must hold) is held;
//  - or the walk's own: the walk starts at the local folder that holds the
//    mount point, reads it from memory on its own thread, then opens the
//    share's root, which is held.

#include "SlowFs.h"

#include <QTest>

#include <string>

// The two places, as rows of a bool column "ownRead".
inline void addHungReadRows()
{
    QTest::addColumn<bool>("ownRead");
    QTest::newRow("a reader's read hangs") << false;
    QTest::newRow("the walk's own read hangs") << true;
}

class HungShare : public SlowFs {
public:
    HungShare(const std::string& source, bool ownRead, double delayMs = 0)
        : SlowFs(source, {.delayMs = delayMs, .hold = {ownRead ? lastName(source) : "stuck"}}),
          m_ownRead(ownRead)
    {
    }

    // Where the walk starts.
    const std::string& root() const { return m_ownRead ? mountFolder() : mountPoint(); }
    // The last line the walk writes before its read hangs.
    std::string lastLineBefore() const { return m_ownRead ? "\tmnt\n" : "\tstuck\n"; }

private:
    // slowfs holds by a folder's last name; the share's root goes by the
    // source's.
    static std::string lastName(const std::string& path)
    {
        const std::string trimmed = path.substr(0, path.find_last_not_of('/') + 1);
        return trimmed.substr(trimmed.find_last_of('/') + 1);
    }

    bool m_ownRead;
};
