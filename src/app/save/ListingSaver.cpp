#include "ListingSaver.h"

#include <Qsci/qsciscintilla.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QtAlgorithms>
#include <QtEndian>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// strerror_r comes in two flavours (GNU returns the text, XSI fills the
// buffer); these pick the text from either.
[[maybe_unused]] const char* strerrorText(const char* gnuResult, const char*) { return gnuResult; }
[[maybe_unused]] const char* strerrorText(int xsiResult, const char* buffer) { return xsiResult == 0 ? buffer : ""; }

// The text as the C library gives it, in the user's language.
QString systemDescription(int error)
{
    if (error == 0)
        return {};
    char buffer[512] = {};
    return trimmedErrorDescription(QString::fromLocal8Bit(strerrorText(strerror_r(error, buffer, sizeof buffer), buffer)));
}

QString displayPath(const QString& path)
{
    return QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path);
}

SaveResult creationFailure(const QString& path, const QString& description)
{
    return {SaveStatus::Failed,
            QStringLiteral("ファイル \"%1\" を作成できません。%2").arg(displayPath(path), description)};
}

SaveResult writeFailure(const QString& description)
{
    QString message = QStringLiteral("ストリームへの書き込みエラー");
    if (!description.isEmpty())
        message += QStringLiteral(": ") + description;
    return {SaveStatus::Failed, message};
}

// A process limit on file size (RLIMIT_FSIZE) turns an oversized write into
// SIGXFSZ, which would end the program; ignored, the write fails with EFBIG
// and the save reports it like a full disk.
class FileSizeSignalIgnored {
public:
    FileSizeSignalIgnored()
    {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        active_ = sigaction(SIGXFSZ, &ignore, &previous_) == 0;
    }
    ~FileSizeSignalIgnored()
    {
        if (active_)
            sigaction(SIGXFSZ, &previous_, nullptr);
    }
    FileSizeSignalIgnored(const FileSizeSignalIgnored&) = delete;
    FileSizeSignalIgnored& operator=(const FileSizeSignalIgnored&) = delete;

private:
    struct sigaction previous_ = {};
    bool active_ = false;
};

// Writes all of data; returns 0 or the errno of the failure (-1 when the
// system took nothing twice in a row without naming an error).
int writeAll(int fd, const char* data, qsizetype size)
{
    bool tookNothingBefore = false;
    while (size > 0) {
        errno = 0;
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (written == 0) {
            if (tookNothingBefore)
                return errno != 0 ? errno : -1;
            tookNothingBefore = true;
            continue;
        }
        tookNothingBefore = false;
        data += written;
        size -= written;
    }
    return 0;
}

// Copies UTF-16 units from in to out, writing every line end the editor
// knows (LF, CR LF, lone CR) as CR LF. pendingCr carries a CR seen at the end
// of one chunk to the next, where it may meet its LF. out needs room for
// 2 * count + 8 units.
char16_t* expandLineEnds(const char16_t* in, qsizetype count, char16_t* out, bool& pendingCr)
{
    const char16_t* const end = in + count;
    while (in != end) {
#if defined(__SSE2__)
        // Lines are short but hold no line end for dozens of units: copy
        // eight at a time until one of them is CR or LF.
        if (!pendingCr) {
            const __m128i lf = _mm_set1_epi16(u'\n');
            const __m128i cr = _mm_set1_epi16(u'\r');
            while (end - in >= 8) {
                const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
                const int hits = _mm_movemask_epi8(
                    _mm_or_si128(_mm_cmpeq_epi16(units, lf), _mm_cmpeq_epi16(units, cr)));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out), units);
                if (hits != 0) {
                    const int plain = qCountTrailingZeroBits(uint(hits)) / 2;
                    in += plain;
                    out += plain;
                    break;
                }
                in += 8;
                out += 8;
            }
            if (in == end)
                break;
        }
#endif
        const char16_t c = *in++;
        if (c == u'\n') {
            if (!pendingCr)
                *out++ = u'\r';
            *out++ = u'\n';
            pendingCr = false;
        } else {
            if (pendingCr)
                *out++ = u'\n';
            *out++ = c;
            pendingCr = c == u'\r';
        }
    }
    return out;
}

// Asks the system to start writing a finished range to disk now, so that
// the flush before the rename finds most of the file written already.
constexpr qint64 kWritebackStep = 4 * 1024 * 1024;

void startWriteback(int fd, qint64 offset, qint64 size)
{
#if defined(SYNC_FILE_RANGE_WRITE)
    ::sync_file_range(fd, offset, size, SYNC_FILE_RANGE_WRITE);
#else
    (void)fd, (void)offset, (void)size;
#endif
}

// Flips units to little-endian in place; nothing to do on little-endian hosts.
void toLittleEndian(char16_t* units, qsizetype count)
{
    if constexpr (QSysInfo::ByteOrder == QSysInfo::BigEndian)
        qToLittleEndian<quint16>(units, count, units);
    else
        (void)units, (void)count;
}

} // namespace

QString trimmedErrorDescription(QString description)
{
    qsizetype end = description.size();
    while (end > 0 && (description.at(end - 1).unicode() <= 0x20 || description.at(end - 1) == u'.'))
        --end;
    description.truncate(end);
    return description;
}

bool pathExceedsSystemLimit(const QString& path)
{
    return QFile::encodeName(path).size() >= PATH_MAX;
}

SaveResult saveListing(QsciScintilla& editor, const QString& path, qsizetype chunkBytes)
{
    if (pathExceedsSystemLimit(path))
        return {SaveStatus::PathTooLong, {}};

    const QFileInfo target(path);
    // QSaveFile refuses a folder with a text of its own; the system's word
    // for creating a file where a folder is, is EISDIR.
    if (target.isDir())
        return creationFailure(path, systemDescription(EISDIR));
    // The temporary file lives under another name, so an over-long final
    // name would only show when it is renamed; name it as opening would.
    const QFileInfo folder(target.path());
    if (folder.isDir()) {
        long nameMax = ::pathconf(QFile::encodeName(folder.filePath()).constData(), _PC_NAME_MAX);
        if (nameMax <= 0)
            nameMax = NAME_MAX;
        if (QFile::encodeName(target.fileName()).size() > nameMax)
            return creationFailure(path, systemDescription(ENAMETOOLONG));
    }

    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        // errno still holds the failing call's error; Qt's own text is the
        // fallback for refusals it decides without the system.
        const int error = errno;
        return creationFailure(path, error != 0 ? systemDescription(error)
                                                : trimmedErrorDescription(file.errorString()));
    }
    const int fd = file.handle();

    const FileSizeSignalIgnored fileSizeSignalIgnored;
    auto failWrite = [&file](int error) {
        file.cancelWriting();
        return writeFailure(error > 0 ? systemDescription(error) : QString());
    };

    static constexpr char16_t bom = 0xFEFF;
    char16_t bomUnits[1] = {bom};
    toLittleEndian(bomUnits, 1);
    if (const int error = writeAll(fd, reinterpret_cast<const char*>(bomUnits), sizeof bomUnits))
        return failWrite(error);

    chunkBytes = qMax<qsizetype>(chunkBytes, 1);
    // A leading U+FEFF is text like any other here, not a mark to drop.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    const qsizetype decodedRoom = decoder.requiredSpace(chunkBytes);
    const auto decoded = std::make_unique_for_overwrite<char16_t[]>(decodedRoom);
    const auto expanded = std::make_unique_for_overwrite<char16_t[]>(2 * decodedRoom + 8);

    bool pendingCr = false;
    qint64 written = 0;
    qint64 handedToDisk = 0;
    const long length = editor.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    for (long position = 0; position < length;) {
        const long count = long(qMin<qsizetype>(chunkBytes, length - position));
        // A range pointer moves the editor's gap at most once and never
        // copies the whole text, unlike SCI_GETCHARACTERPOINTER.
        const auto bytes = reinterpret_cast<const char*>(
            editor.SendScintilla(QsciScintillaBase::SCI_GETRANGEPOINTER, position, count));
        position += count;

        QChar* const decodedBegin = reinterpret_cast<QChar*>(decoded.get());
        const qsizetype units = decoder.appendToBuffer(decodedBegin, QByteArrayView(bytes, count)) - decodedBegin;
        char16_t* out = expandLineEnds(decoded.get(), units, expanded.get(), pendingCr);
        if (position == length && pendingCr)
            *out++ = u'\n';
        const qsizetype outUnits = out - expanded.get();
        toLittleEndian(expanded.get(), outUnits);
        const qsizetype outBytes = outUnits * qsizetype(sizeof(char16_t));
        if (const int error = writeAll(fd, reinterpret_cast<const char*>(expanded.get()), outBytes))
            return failWrite(error);
        written += outBytes;
        if (written - handedToDisk >= kWritebackStep) {
            startWriteback(fd, handedToDisk, written - handedToDisk);
            handedToDisk = written;
        }
    }

    // The new file must be on disk before it takes the old one's name, or a
    // crash could leave neither. QSaveFile flushes too but ignores failures,
    // which on some file systems are the first sign of a full disk.
    if (::fdatasync(fd) != 0 && errno != EINVAL)
        return failWrite(errno);

    errno = 0;
    if (!file.commit()) {
        const int error = errno;
        return writeFailure(error != 0 ? systemDescription(error)
                                       : trimmedErrorDescription(file.errorString()));
    }
    return {};
}
