#include "StatusLine.h"

#include "ListingFeed.h"
#include "ListingStatus.h"
#include "ReportText.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QStringList>

#include <utility>

StatusLine::StatusLine(const ListingFeed* feed, QWidget* parent)
    : QLabel(parent),
      feed_(feed)
{
    // No focus, so the designed tab order stays; the link opens the list
    // of folders not entered.
    setObjectName(QStringLiteral("StatusLine"));
    setTextFormat(Qt::RichText);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    setFocusPolicy(Qt::NoFocus);
    setIndent(4);
    connect(this, &QLabel::linkActivated, this, &StatusLine::skippedFoldersClicked);
    timer_.setInterval(250);
    connect(&timer_, &QTimer::timeout, this, &StatusLine::refresh);
    const auto ended = [this] {
        timer_.stop();
        refresh();
    };
    connect(feed_, &ListingFeed::finished, this, ended);
    connect(feed_, &ListingFeed::cancelled, this, ended);

    // The caret line's path, inside the line at its right end.
    path_ = new QLabel(this);
    path_->setObjectName(QStringLiteral("StatusPath"));
    path_->setTextFormat(Qt::PlainText);
    path_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    path_->setFocusPolicy(Qt::NoFocus);
    fitText();
}

void StatusLine::listingStarting(const listing::ListingOptions& options)
{
    saveNote_ = {};
    listingOptions_ = status::listingOptions(options);
    startFailure_.clear();
}

void StatusLine::listingStarted()
{
    timer_.start();
    refresh();
}

void StatusLine::listingNotStarted(const QString& reason)
{
    startFailure_ = reason;
    timer_.stop();
    refresh();
}

void StatusLine::setSaveNote(const SaveNote& note)
{
    saveNote_ = note;
    refresh();
}

void StatusLine::exportProgressed(std::uint64_t entries)
{
    if (saveNote_.kind != SaveNote::Kind::Exporting)
        return;
    saveNote_.lines = qint64(entries);
    refresh();
}

void StatusLine::setPath(const QString& path, bool fromEditedText)
{
    pathText_ = path;
    pathFromEditedText_ = fromEditedText;
    fitText();
}

QString StatusLine::shownPath() const
{
    return path_->isHidden() ? QString() : path_->text();
}

void StatusLine::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    fitText();
}

void StatusLine::showEvent(QShowEvent* event)
{
    // The line's font is final only now, with the style applied.
    fitText();
    QLabel::showEvent(event);
}

void StatusLine::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fitText();
    QLabel::changeEvent(event);
}

void StatusLine::refresh()
{
    state_.clear();
    options_.clear();
    skipped_.clear();
    switch (feed_->state()) {
    case ListingFeed::State::Idle:
        if (!startFailure_.isEmpty())
            state_ = status::failed(startFailure_);
        break;
    case ListingFeed::State::Running:
        state_ = status::running(feed_->progress(), feed_->elapsedMs());
        break;
    case ListingFeed::State::Finished:
        state_ = status::finished(feed_->progress(), feed_->elapsedMs());
        break;
    case ListingFeed::State::Cancelled:
        state_ = status::cancelled(feed_->linesShown(), feed_->elapsedMs());
        break;
    case ListingFeed::State::Failed:
        state_ = status::failed(QString::fromStdString(listing::failureText(feed_->failure())));
        break;
    }
    if (feed_->state() != ListingFeed::State::Idle) {
        options_ = listingOptions_;
        if (const std::uint64_t skipped = feed_->progress().skipped)
            skipped_ = status::skipped(skipped);
    }
    QStringList parts{state_, options_, skipped_, saveNote_.text(saveNote_.path)};
    parts.removeAll(QString());
    const QString text = parts.join(QStringLiteral("　"));
    if (text == wholeText_)
        return;
    wholeText_ = text;
    // The whole text, for when the line is too narrow for it.
    setToolTip(text);
    fitText();
}

QString StatusLine::SaveNote::text(const QString& shownPath) const
{
    switch (kind) {
    case Kind::None:
        break;
    case Kind::Saved:
        return status::saved(shownPath, lines);
    case Kind::SavedDuringListing:
        return status::savedDuringListing(shownPath, lines);
    case Kind::Failed:
        return status::saveFailed();
    case Kind::Exporting:
        return status::exporting(std::uint64_t(lines));
    case Kind::Exported:
        return status::exported(shownPath);
    case Kind::ExportFailed:
        return status::failed(reason);
    case Kind::RelistToApply:
        return status::relistToApply();
    case Kind::ExportCancelled:
        return status::exportCancelled();
    case Kind::Comparing:
        return status::comparing(reason);
    case Kind::Compared:
        return status::compared(reason);
    case Kind::CompareCancelled:
        return status::compareCancelled();
    case Kind::CompareFailed:
        return status::failed(reason);
    }
    return {};
}

void StatusLine::fitText()
{
    if (!path_)
        return; // still being built
    // A few pixels spare: the label lays its rich text out on its own and
    // may round differently from the font's metrics.
    constexpr int kSlack = 4;
    const QFontMetrics metrics(font());
    int room = contentsRect().width() - indent() - kSlack;

    // The options as far as they fit (see below); whole until then.
    QString shownOptions = options_;
    const auto compose = [this, &shownOptions](bool withOptions, bool withSkipped, const QString& shownPath) {
        QString plain, html;
        const auto add = [&](const QString& part, bool link) {
            if (part.isEmpty())
                return;
            if (!plain.isEmpty()) {
                plain += QStringLiteral("　");
                html += QStringLiteral("　");
            }
            plain += part;
            html += link ? QStringLiteral("<a href=\"skipped\">%1</a>").arg(part.toHtmlEscaped())
                         : part.toHtmlEscaped();
        };
        add(state_, false);
        if (withOptions)
            add(shownOptions, false);
        if (withSkipped)
            add(skipped_, true);
        add(saveNote_.text(shownPath), false);
        return std::pair{plain, html};
    };

    // The caret line's path takes the right end, in the room the other
    // parts leave: it gives way first, shortened in the middle (its start
    // and the entry's own name stay) and, where even a short form would
    // not fit, left out; the state, the link and a note are never drawn
    // over. A path read from edited text says so after it, never shortened.
    const QString path = pathText_;
    const QString mark = pathFromEditedText_ ? status::fromEditedText() : QString();
    // What the other parts need at least: all of them, a save's path
    // shortened to its file name.
    const bool hasPath = saveNote_.kind == SaveNote::Kind::Saved
        || saveNote_.kind == SaveNote::Kind::SavedDuringListing || saveNote_.kind == SaveNote::Kind::Exported;
    const QString leastLeft =
        compose(true, true,
                hasPath ? QStringLiteral("…%1%2").arg(QDir::separator(), QFileInfo(saveNote_.path).fileName())
                        : saveNote_.path)
            .first;
    bool pathShown = false;
    if (!path.isEmpty()) {
        const int gap = metrics.horizontalAdvance(QStringLiteral("　"));
        const int margin = indent();
        // Room to spare: elidedText may measure a pixel wider than
        // horizontalAdvance and would shorten a path that fits.
        const int markWidth = mark.isEmpty() ? 0 : metrics.horizontalAdvance(mark);
        const int pathNeed = metrics.horizontalAdvance(path) + markWidth + 2 * kSlack;
        // (A shortened save's path keeps a few characters of its start.)
        const int leftNeed = leastLeft.isEmpty()
            ? 0
            : metrics.horizontalAdvance(leastLeft) + gap + (hasPath ? 4 * metrics.averageCharWidth() : 0);
        // Shorter than this a shortened path says too little to be worth
        // its room.
        const int leastUseful = markWidth + 2 * kSlack + 12 * metrics.averageCharWidth();
        const int pathRoom = qMin(pathNeed, room - leftNeed);
        if (pathRoom >= qMin(pathNeed, leastUseful)) {
            const QString shown = metrics.elidedText(path, Qt::ElideMiddle, pathRoom - markWidth - kSlack) + mark;
            const QRect line = contentsRect();
            path_->setGeometry(line.right() + 1 - margin - pathRoom, line.top(), pathRoom, line.height());
            if (path_->text() != shown)
                path_->setText(shown);
            path_->setToolTip(path + mark);
            path_->show();
            room -= pathRoom + gap;
            pathShown = true;
        }
    }
    if (!pathShown) {
        path_->hide();
        path_->clear();
    }

    // A save's note matters most right after the save, and a path, however
    // long, would push what the note says about the file out of sight: the
    // path is shortened in the middle (its start and its file name stay),
    // and where that would cut into the file name the listing's options and
    // then the link give way to the note. The tooltip keeps everything.
    std::pair<QString, QString> shown = compose(true, true, saveNote_.path);
    if (saveNote_.kind != SaveNote::Kind::None && metrics.horizontalAdvance(shown.first) > room) {
        constexpr std::pair<bool, bool> kGivingWay[] = {{true, true}, {false, true}, {false, false}};
        // A path shortened past its file name says nothing of where the
        // text went: the parts before it give way first.
        const QString fileName = QFileInfo(saveNote_.path).fileName();
        for (const auto& [withOptions, withSkipped] : kGivingWay) {
            const bool last = !withOptions && !withSkipped;
            QString path = saveNote_.path;
            if (hasPath) {
                const int rest = metrics.horizontalAdvance(compose(withOptions, withSkipped, QString()).first);
                path = metrics.elidedText(saveNote_.path, Qt::ElideMiddle, room - rest);
                if (!last && (path.isEmpty() || !path.endsWith(fileName)))
                    continue;
            }
            shown = compose(withOptions, withSkipped, path);
            if (metrics.horizontalAdvance(shown.first) <= room)
                break;
        }
    }
    // Many options at once name more than the line holds: they are cut at
    // the end ("…"), the state, the link and the note kept whole; the
    // tooltip names them all.
    if (saveNote_.kind == SaveNote::Kind::None && !options_.isEmpty() && metrics.horizontalAdvance(shown.first) > room) {
        const int rest = metrics.horizontalAdvance(compose(false, true, saveNote_.path).first)
            + metrics.horizontalAdvance(QStringLiteral("　"));
        shownOptions = metrics.elidedText(options_, Qt::ElideRight, room - rest);
        shown = compose(!shownOptions.isEmpty(), true, saveNote_.path);
    }
    if (shown.first == shownText_)
        return;
    shownText_ = shown.first;
    setText(shown.second);
}

