/*
 * Copies the listing preferences into a listing's options and converts the exclude patterns
 * between the line the user edits and byte strings in the file system's encoding.
 */
#include "ListingPreferences.h"

#include "ListingOptions.h"

#include <QFile>

void ListingPreferences::applyTo(listing::ListingOptions& options) const
{
    options.order = order;
    options.excludes = excludes;
    options.maxDepth = maxDepth;
}

QString ListingPreferences::excludeLine() const
{
    return QFile::decodeName(QByteArray::fromStdString(listing::joinExcludes(excludes)));
}

void ListingPreferences::setExcludeLine(const QString& line)
{
    // Names are matched as the file system holds them.
    excludes = listing::splitExcludes(QFile::encodeName(line).toStdString());
}
