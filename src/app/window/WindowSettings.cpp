/*
 * Carries the window's state between the running form and a per-user INI file. Restoring runs each
 * stored value through a typed reader that yields nothing unless the value has the expected type,
 * range or word, and a setter is called just for values that pass, so the rest keep what the form
 * already holds. Storing writes the same keys in the forms those readers accept, so the two
 * directions must be changed together. The saved position and size are restored as a pair, after
 * onScreen() has fitted them to the screens present now.
 */
#include "WindowSettings.h"

#include "OptionWords.h"

#include "Unit1.h"
#include "WindowOptions.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>

#include <climits>
#include <optional>

namespace {

// Keys, grouped as the user sees them.
const QString kTab = QStringLiteral("options/tab");
// The part before the slash becomes the INI section: options/spaces is the key spaces under
// [options]. Renaming a key makes restore miss the value users have already stored.
const QString kSpaces = QStringLiteral("options/spaces");
const QString kStripExtensions = QStringLiteral("options/stripExtensions");
const QString kFoldersOnly = QStringLiteral("options/foldersOnly");
const QString kOrder = QStringLiteral("listing/order");
const QString kExcludes = QStringLiteral("listing/excludes");
const QString kMaxDepth = QStringLiteral("listing/maxDepth");
const QString kOneFileSystem = QStringLiteral("listing/oneFileSystem");
const QString kLinks = QStringLiteral("listing/links");
const QString kIgnoreCase = QStringLiteral("listing/ignoreCase");
const QString kNoHidden = QStringLiteral("listing/noHidden");
const QString kGitignore = QStringLiteral("listing/gitignore");
const QString kReverse = QStringLiteral("listing/reverse");
const QString kFoldersFirst = QStringLiteral("listing/foldersFirst");
const QString kFileLimit = QStringLiteral("listing/fileLimit");
const QString kTimeStyle = QStringLiteral("lines/timeStyle");
const QString kMarkFolders = QStringLiteral("lines/markFolders");
const QString kTreeLines = QStringLiteral("lines/treeLines");
const QString kSizeColumn = QStringLiteral("lines/size");
const QString kDateColumn = QStringLiteral("lines/date");
const QString kCounts = QStringLiteral("lines/counts");
const QString kSummary = QStringLiteral("lines/summary");
const QString kLastFolder = QStringLiteral("paths/lastFolder");
const QString kLastSave = QStringLiteral("paths/lastSave");
const QString kWindowPos = QStringLiteral("window/pos");
const QString kWindowSize = QStringLiteral("window/size");
const QString kMonospaceFont = QStringLiteral("window/monospaceFont");

// These four are not keys but the words stored under listing/order. They are part of the file
// format, so changing one makes an order saved earlier unknown, and restore then leaves the order
// alone.
const QString kEnumeration = QStringLiteral("enumeration");
const QString kName = QStringLiteral("name");
const QString kSizeOrder = QStringLiteral("size");
const QString kDateOrder = QStringLiteral("date");
const QString kFolderTotals = QStringLiteral("lines/du");
const QString kIncludes = QStringLiteral("listing/includes");

// What a value needs to be taken: strings as QSettings writes them, so that
// a hand-edited or damaged file never turns into a surprising state.
std::optional<QString> readString(const QSettings& s, const QString& key)
{
    const QVariant v = s.value(key);
    // The INI reader turns an unquoted value with commas into a string list, and @Point(...) into
    // a point. Neither is a string here, so both are refused instead of being converted by
    // toString().
    if (!v.isValid() || v.typeId() != QMetaType::QString)
        return std::nullopt;
    return v.toString();
}

// A value kept as the command line's word for it (OptionWords.h); a word
// this version does not know leaves the setting as it is.
template <class Value>
std::optional<Value> readWord(const QSettings& s, const QString& key,
                              std::optional<Value> (*ofWord)(std::string_view) noexcept)
{
    const auto text = readString(s, key);
    if (!text)
        return std::nullopt;
    // ofWord gets a view of a temporary string, which lives until the call has returned. Its own
    // empty result for an unknown word is passed on unchanged.
    return ofWord(text->toStdString());
}

// The length is passed along because a string_view need not end in a null character.
QString wordText(std::string_view word)
{
    return QString::fromUtf8(word.data(), qsizetype(word.size()));
}

std::optional<bool> readBool(const QSettings& s, const QString& key)
{
    // A bool set on this same QSettings object comes back as a bool, while one read from the INI
    // file comes back as the text true or false. Both forms have to be accepted.
    const QVariant v = s.value(key);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    const std::optional<QString> text = readString(s, key);
    // An empty optional compares unequal to both words, so a missing value falls through to
    // nullopt. The match is exact: True, 1 and yes are refused.
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    return std::nullopt;
}

// Both limits are inclusive. With 0 and INT_MAX, " 12 " gives 12, while -1, 12x and 2147483648
// give nullopt.
std::optional<long long> readInteger(const QSettings& s, const QString& key, long long min, long long max)
{
    const std::optional<QString> text = readString(s, key);
    if (!text)
        return std::nullopt;
    // ok turns false for text that is not wholly a number and for one too large for long long, so
    // an overflow is never taken for a 0.
    bool ok = false;
    const long long n = text->trimmed().toLongLong(&ok);
    if (!ok || n < min || n > max)
        return std::nullopt;
    return n;
}

std::optional<QPoint> readPoint(const QSettings& s, const QString& key)
{
    const QVariant v = s.value(key);
    // The INI reader makes a QPoint from the @Point(x y) form that QSettings itself writes. Other
    // text stays a string and is refused here.
    if (v.typeId() != QMetaType::QPoint)
        return std::nullopt;
    const QPoint p = v.toPoint();
    constexpr int far = 1 << 20;
    if (qAbs(p.x()) > far || qAbs(p.y()) > far)
        return std::nullopt;
    return p;
}

std::optional<QSize> readSize(const QSettings& s, const QString& key)
{
    const QVariant v = s.value(key);
    if (v.typeId() != QMetaType::QSize)
        return std::nullopt;
    const QSize size = v.toSize();
    constexpr int huge = 1 << 16;
    // An empty or negative size is refused, since a window could not be shown with it. A side of
    // 65536 still passes and 65537 does not.
    if (size.width() <= 0 || size.height() <= 0 || size.width() > huge || size.height() > huge)
        return std::nullopt;
    return size;
}

// The primary screen comes first because onScreen() centres a frame that lands nowhere on the
// first entry, and keeps the earlier entry when two screens show equally much. The loop then skips
// it so that it is not listed twice. The rectangles leave out what taskbars and panels reserve.
QList<QRect> availableScreens()
{
    QList<QRect> screens;
    if (QScreen* primary = QGuiApplication::primaryScreen())
        screens << primary->availableGeometry();
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen != QGuiApplication::primaryScreen())
            screens << screen->availableGeometry();
    }
    return screens;
}

} // namespace

std::unique_ptr<QSettings> openUserSettings()
{
    // The INI format is asked for explicitly, so that Windows gets a file as well, not registry
    // entries.
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                       QStringLiteral("Ramulet"), QStringLiteral("ramulet"));
}

void restoreWindowOptions(WindowOptions& options, const QSettings& settings)
{
    if (const auto tab = readBool(settings, kTab))
        options.setIndent(*tab ? listing::IndentStyle::Tab : listing::IndentStyle::Spaces);
    // The spin box's text as it was, whatever it holds; only a length no
    // one types is refused.
    if (const auto spaces = readString(settings, kSpaces); spaces && spaces->size() <= 64)
        options.setSpacesText(*spaces);
    if (const auto strip = readBool(settings, kStripExtensions))
        options.setStripExtensions(*strip);
    if (const auto foldersOnly = readBool(settings, kFoldersOnly))
        options.setFoldersOnly(*foldersOnly);

    // An unknown word matches no branch and leaves the order as it was.
    if (const auto order = readString(settings, kOrder)) {
        if (*order == kName)
            options.setOrder(listing::NameOrder::Natural);
        else if (*order == kEnumeration)
            options.setOrder(listing::NameOrder::Enumeration);
        else if (*order == kSizeOrder)
            options.setOrder(listing::NameOrder::Size);
        else if (*order == kDateOrder)
            options.setOrder(listing::NameOrder::Date);
    }
    if (const auto excludes = readString(settings, kExcludes))
        options.setExcludeLine(*excludes);
    if (const auto includes = readString(settings, kIncludes))
        options.setIncludeLine(*includes);
    // The upper limit is INT_MAX, so the cast to unsigned loses nothing. A larger number is
    // refused, not cut down to the limit.
    if (const auto depth = readInteger(settings, kMaxDepth, 0, INT_MAX))
        options.setMaxDepth(static_cast<unsigned>(*depth));

    if (const auto on = readBool(settings, kMarkFolders))
        options.setMarkFolders(*on);
    if (const auto on = readBool(settings, kTreeLines))
        options.setTreeLines(*on);
    if (const auto size = readWord(settings, kSizeColumn, listing::sizeColumnOfWord))
        options.setSizeColumn(*size);
    if (const auto on = readBool(settings, kDateColumn))
        options.setDateColumn(*on);
    if (const auto on = readBool(settings, kCounts))
        options.setCounts(*on);
    if (const auto on = readBool(settings, kSummary))
        options.setSummary(*on);
    if (const auto on = readBool(settings, kOneFileSystem))
        options.setOneFileSystem(*on);
    if (const auto links = readWord(settings, kLinks, listing::linkModeOfWord))
        options.setLinks(*links);
    if (const auto on = readBool(settings, kIgnoreCase))
        options.setIgnoreCase(*on);
    if (const auto on = readBool(settings, kNoHidden))
        options.setNoHidden(*on);
    if (const auto on = readBool(settings, kGitignore))
        options.setGitignore(*on);
    if (const auto on = readBool(settings, kReverse))
        options.setReverse(*on);
    if (const auto on = readBool(settings, kFoldersFirst))
        options.setFoldersFirst(*on);
    if (const auto limit = readInteger(settings, kFileLimit, 0, INT_MAX))
        options.setFileLimit(static_cast<unsigned>(*limit));
    if (const auto style = readWord(settings, kTimeStyle, listing::timeStyleOfWord))
        options.setTimeStyle(*style);
    // After the size column: totals need it, and it was stored with them.
    if (const auto totals = readWord(settings, kFolderTotals, listing::folderTotalsOfWord))
        options.setFolderTotals(*totals);

    // The text is taken as it stands: whether the folder still exists is not looked at here.
    if (const auto folder = readString(settings, kLastFolder))
        options.setLastFolder(*folder);
}

// The order of writing is free, as values are found by key. It is restoreWindowOptions() that must
// apply the size column before the folder totals.
void storeWindowOptions(const WindowOptions& options, QSettings& settings)
{
    settings.setValue(kTab, options.indent() == listing::IndentStyle::Tab);
    settings.setValue(kSpaces, options.spacesText());
    settings.setValue(kStripExtensions, options.stripExtensions());
    settings.setValue(kFoldersOnly, options.foldersOnly());

    const listing::NameOrder order = options.order();
    // Natural, size and date have their own words, and whatever is left is stored as enumeration.
    // A new order needs a word here and a branch in restoreWindowOptions(), or it comes back as
    // enumeration.
    settings.setValue(kOrder, order == listing::NameOrder::Natural ? kName
                              : order == listing::NameOrder::Size  ? kSizeOrder
                              : order == listing::NameOrder::Date  ? kDateOrder
                                                                   : kEnumeration);
    settings.setValue(kExcludes, options.excludeLine());
    settings.setValue(kIncludes, options.includeLine());
    // Stored as text because readInteger() goes through readString(), which would refuse a number
    // read back from this same object before the file is reread.
    settings.setValue(kMaxDepth, QString::number(options.maxDepth()));
    settings.setValue(kOneFileSystem, options.oneFileSystem());
    settings.setValue(kLinks, wordText(listing::linkModeWord(options.links())));
    settings.setValue(kIgnoreCase, options.ignoreCase());
    settings.setValue(kNoHidden, options.noHidden());
    settings.setValue(kGitignore, options.gitignore());
    settings.setValue(kReverse, options.reverse());
    settings.setValue(kFoldersFirst, options.foldersFirst());
    settings.setValue(kFileLimit, QString::number(options.fileLimit()));
    settings.setValue(kTimeStyle, wordText(listing::timeStyleWord(options.timeStyle())));

    settings.setValue(kMarkFolders, options.markFolders());
    settings.setValue(kTreeLines, options.treeLines());
    settings.setValue(kSizeColumn, wordText(listing::sizeColumnWord(options.sizeColumn())));
    settings.setValue(kDateColumn, options.dateColumn());
    settings.setValue(kCounts, options.counts());
    settings.setValue(kSummary, options.summary());
    settings.setValue(kFolderTotals, wordText(listing::folderTotalsWord(options.folderTotals())));

    settings.setValue(kLastFolder, options.lastFolder());
}

void restoreWindowSettings(TForm1& form, QSettings& settings)
{
    restoreWindowOptions(form.options(), settings);
    if (const auto save = readString(settings, kLastSave))
        form.SaveDialog1.FileName = *save;

    if (const auto on = readBool(settings, kMonospaceFont))
        form.setMonospaceFont(*on);

    // Both halves are needed: a position without a usable size, or the reverse, leaves the
    // window's default frame.
    const auto pos = readPoint(settings, kWindowPos);
    const auto size = readSize(settings, kWindowSize);
    // The size is raised to the form's minimum before the frame is placed, so that onScreen()
    // judges the frame with that size. A stored 300x200 with a minimum of 400x150 becomes 400x200.
    if (pos && size)
        form.setInitialFrame(onScreen(QRect(*pos, size->expandedTo(form.minimumSize())), availableScreens()));
}

void storeWindowSettings(const TForm1& form, QSettings& settings)
{
    storeWindowOptions(form.options(), settings);
    settings.setValue(kLastSave, form.SaveDialog1.FileName);
    settings.setValue(kMonospaceFont, form.monospaceFont());

    // The frame's position, as move() takes it, and the window's size.
    settings.setValue(kWindowPos, form.pos());
    settings.setValue(kWindowSize, form.size());
    // Writes the file now, without waiting for the event loop or the destructor of the settings
    // object.
    settings.sync();
}

// Example with one screen at 0,0 of 1920x1080 and a frame of 800x600 at 1800,100: 120 pixels of
// the grip's width show, so the frame lands and is moved to 1120,100. At 1850,100 just 70 show, so
// it is centred at 560,240 instead.
QRect onScreen(const QRect& frame, const QList<QRect>& screens)
{
    // With no screens there is nothing to fit the frame to, and screens.front() below needs at
    // least one.
    if (screens.isEmpty())
        return frame;
    // The top strip of the frame, where its title bar is: enough of it on a
    // screen lets the user take hold of the window.
    const QRect grip(frame.left(), frame.top(), frame.width(), qMin(frame.height(), 32));
    // The screen it lands on: of those that show enough of the grip, the
    // one that shows most of the frame.
    const QRect* landing = nullptr;
    // Starts below any area, so the first screen that qualifies is taken. The strict comparison
    // below then keeps the earlier screen in a tie.
    qint64 landingArea = -1;
    for (const QRect& screen : screens) {
        const QRect seen = grip & screen;
        // The limits shrink with the grip, so a frame 80 wide qualifies when all 80 show. The test
        // on the top edge refuses a title bar cut off above: with the frame's top at -10, 22 rows
        // of the grip show, yet the screen at 0 does not count.
        if (seen.width() >= qMin(grip.width(), 100) && seen.height() >= qMin(grip.height(), 16)
            && frame.top() >= screen.top()) {
            const QRect shown = frame & screen;
            // Widened before multiplying, because 65536 by 65536 does not fit an int.
            const qint64 area = qint64(shown.width()) * shown.height();
            if (area > landingArea) {
                landing = &screen;
                landingArea = area;
            }
        }
    }
    if (!landing) {
        const QRect& home = screens.front();
        const QSize size = frame.size().boundedTo(home.size());
        return QRect(home.left() + (home.width() - size.width()) / 2,
                     home.top() + (home.height() - size.height()) / 2, size.width(), size.height());
    }
    // A frame kept at another scale, or on a larger screen, may reach past
    // the right or bottom edge, where 保存 and the status line are: it is
    // shrunk to the screen if need be and moved onto it whole.
    const QSize size = frame.size().boundedTo(landing->size());
    // The size was bounded first, so the upper limit is never below the lower one, as qBound()
    // needs. left() + width() is used because QRect::right() is one less than that.
    const int x = qBound(landing->left(), frame.left(), landing->left() + landing->width() - size.width());
    const int y = qBound(landing->top(), frame.top(), landing->top() + landing->height() - size.height());
    return QRect(x, y, size.width(), size.height());
}
