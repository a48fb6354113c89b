#include "ListingPreferences.h"

#include "ListingJob.h"

#include <QFile>
#include <QStringList>

void ListingPreferences::applyTo(ListingRequest& request) const
{
    request.order = order;
    request.excludes = excludes;
    request.maxDepth = maxDepth;
}

QString ListingPreferences::excludeLine() const
{
    QStringList pieces;
    for (const std::string& pattern : excludes)
        pieces << QFile::decodeName(QByteArray::fromStdString(pattern));
    return pieces.join(u';');
}

void ListingPreferences::setExcludeLine(const QString& line)
{
    excludes.clear();
    for (const QString& piece : line.split(u';')) {
        const QString pattern = piece.trimmed();
        if (pattern.isEmpty())
            continue;
        // Names are matched as the file system holds them.
        excludes.push_back(QFile::encodeName(pattern).toStdString());
    }
}
