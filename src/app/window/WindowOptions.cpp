/*
 * Holds the listing options behind setters that compare first, store second and signal last, so a
 * slot connected to changed() already reads the new value. One call emits changed() at most once,
 * even where it alters two fields. Pattern lines are turned into native strings and split before
 * the comparison, and joined again when read back. The size column and the folder totals depend on
 * each other, so their two setters adjust both fields before signalling.
 */
#include "WindowOptions.h"

#include "NativePath.h"
#include "SpinEdit.h"


// Members are initialised in the order they are declared, so options_ must stay declared ahead of
// spacesText_, which reads the default number of spaces from it.
WindowOptions::WindowOptions(QObject* parent)
    : QObject(parent),
      spacesText_(QString::number(options_.spaces))
{
}

void WindowOptions::setIndent(listing::IndentStyle indent)
{
    if (indent == options_.indent)
        return;
    options_.indent = indent;
    emit changed();
}

void WindowOptions::setSpacesText(const QString& text)
{
    // The texts are compared, not the numbers, so a new text that reads as the same number is
    // still kept and signalled.
    if (text == spacesText_)
        return;
    spacesText_ = text;
    options_.spaces = parseSpinText(text).value_or(0);
    emit changed();
}

void WindowOptions::setStripExtensions(bool on)
{
    if (on == options_.stripExtensions)
        return;
    options_.stripExtensions = on;
    emit stripExtensionsChanged(on);
    emit changed();
}

void WindowOptions::setFoldersOnly(bool on)
{
    if (on == options_.foldersOnly)
        return;
    options_.foldersOnly = on;
    emit changed();
}

void WindowOptions::setOrder(listing::NameOrder order)
{
    if (order == options_.order)
        return;
    options_.order = order;
    emit changed();
}

QString WindowOptions::excludeLine() const
{
    return fromNativePath(listing::joinExcludes(options_.excludes));
}

void WindowOptions::setExcludeLine(const QString& line)
{
    // Names are matched as the file system holds them.
    std::vector<std::string> patterns = listing::splitExcludes(nativePathString(line));
    // Comparing the split patterns means that a line which differs only in ways the split drops
    // emits nothing.
    if (patterns == options_.excludes)
        return;
    options_.excludes = std::move(patterns);
    emit changed();
}

QString WindowOptions::includeLine() const
{
    return fromNativePath(listing::joinExcludes(options_.includes));
}

void WindowOptions::setIncludeLine(const QString& line)
{
    // Inclusions go through the same split and join as the exclusions, so both lines follow one
    // syntax.
    std::vector<std::string> patterns = listing::splitExcludes(nativePathString(line));
    if (patterns == options_.includes)
        return;
    options_.includes = std::move(patterns);
    emit changed();
}

void WindowOptions::setMaxDepth(unsigned depth)
{
    if (depth == options_.maxDepth)
        return;
    options_.maxDepth = depth;
    emit changed();
}

namespace {

// Stores value and returns true only if it differs from field, which lets a setter touching two
// fields combine the results into one signal.
template <class T>
bool assign(T& field, T value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

} // namespace

void WindowOptions::setMarkFolders(bool on)
{
    if (assign(options_.markFolders, on))
        emit changed();
}

void WindowOptions::setTreeLines(bool on)
{
    if (assign(options_.treeLines, on))
        emit changed();
}

void WindowOptions::setSizeColumn(listing::SizeColumn form)
{
    bool changedTotals = false;
    if (form == listing::SizeColumn::None)
        changedTotals = assign(options_.folderTotals, listing::FolderTotals::None);
    // assign must stand left of ||: with changedTotals first and true, the short circuit would
    // skip storing the size. Going from Bytes with totals on to None clears both fields and emits
    // once.
    if (assign(options_.size, form) || changedTotals)
        emit changed();
}

void WindowOptions::setDateColumn(bool on)
{
    if (assign(options_.date, on))
        emit changed();
}

void WindowOptions::setCounts(bool on)
{
    if (assign(options_.counts, on))
        emit changed();
}

void WindowOptions::setSummary(bool on)
{
    if (assign(options_.summary, on))
        emit changed();
}

void WindowOptions::setOneFileSystem(bool on)
{
    if (assign(options_.oneFileSystem, on))
        emit changed();
}

void WindowOptions::setLinks(listing::LinkMode mode)
{
    if (assign(options_.links, mode))
        emit changed();
}

void WindowOptions::setIgnoreCase(bool on)
{
    if (assign(options_.ignoreCase, on))
        emit changed();
}

void WindowOptions::setNoHidden(bool on)
{
    if (assign(options_.noHidden, on))
        emit changed();
}

void WindowOptions::setGitignore(bool on)
{
    if (assign(options_.gitignore, on))
        emit changed();
}

void WindowOptions::setReverse(bool on)
{
    if (assign(options_.reverse, on))
        emit changed();
}

void WindowOptions::setFoldersFirst(bool on)
{
    if (assign(options_.foldersFirst, on))
        emit changed();
}

void WindowOptions::setFileLimit(unsigned limit)
{
    if (assign(options_.fileLimit, limit))
        emit changed();
}

void WindowOptions::setTimeStyle(listing::TimeStyle style)
{
    if (assign(options_.timeStyle, style))
        emit changed();
}

void WindowOptions::setFolderTotals(listing::FolderTotals totals)
{
    bool changedSize = false;
    // Only a missing column is switched to Bytes; a form already chosen stays, and turning the
    // totals off leaves the column as it is.
    if (totals != listing::FolderTotals::None && options_.size == listing::SizeColumn::None)
        changedSize = assign(options_.size, listing::SizeColumn::Bytes);
    // Here too assign comes first, so that a changed size cannot keep the totals from being
    // stored.
    if (assign(options_.folderTotals, totals) || changedSize)
        emit changed();
}

void WindowOptions::setLastFolder(const QString& folder)
{
    if (folder == lastFolder_)
        return;
    lastFolder_ = folder;
    emit changed();
}
