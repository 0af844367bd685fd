/*
 * Reads a file's bytes and turns them into text by choosing an encoding. A UTF-8 or UTF-16
 * byte-order mark decides first. Otherwise scanUtf8 counts valid multi-byte sequences and invalid
 * bytes, and decode picks plain UTF-8, damaged UTF-8 or the ANSI fallback from those two counts.
 * read chains readBytes and decode, and the optional damaged flag is cleared first and set only on
 * the UTF-8 paths.
 */
#include "TextFile.h"
#include "FileErrors.h"
#include <QDir>
#include <QFile>
#include <QStringDecoder>

namespace TextFile {

QByteArray utf8Bom() { return QByteArray("\xEF\xBB\xBF", 3); }

namespace {
// decode compares the two counts; plain ASCII bytes go into neither.
struct Utf8Scan {
    qsizetype multiByte = 0;   // valid sequences of two to four bytes
    qsizetype invalid = 0;     // bytes that belong to no valid sequence
};
}

// Strict check: no stray or missing continuation bytes, no overlong forms, no encoded
// surrogates, nothing above U+10FFFF. (A stateless QStringDecoder does not report errors.)
// A byte that starts no valid sequence counts as one invalid byte and the scan goes on after it.
static Utf8Scan scanUtf8(const QByteArray &bytes)
{
    Utf8Scan scan;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    // Pure ASCII gives zero and zero, so it decodes as UTF-8.
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int len;
        char32_t cp;
        // C0 and C1 could only start overlong two-byte forms, and continuation bytes and F5 and
        // above start nothing, so all of these fall to the invalid branch.
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else {
            ++scan.invalid;
            ++i;
            continue;
        }
        // A sequence cut off by the end of the buffer fails before any byte past the end is read;
        // the loop stops at the first bad continuation byte.
        bool ok = i + len <= n;
        for (int k = 1; ok && k < len; ++k) {
            ok = (p[i + k] & 0xC0) == 0x80;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // E0 80 80 yields 0 below 0x800 and is overlong; ED A0 80 yields 0xD800, a surrogate; both
        // count as invalid.
        if (ok && ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF)))
            ok = false;
        // Only the lead byte is counted and skipped, so in "C3 41" the 41 is then read as ASCII.
        if (!ok) {
            ++scan.invalid;
            ++i;
            continue;
        }
        ++scan.multiByte;
        i += len;
    }
    return scan;
}

// Output has one character per input byte on the non-Windows path: bytes below 0x80 stay as they
// are, and the rest index the table at u - 0x80.
QString decodeAnsi(const QByteArray &bytes)
{
#ifdef Q_OS_WIN
    QStringDecoder sys(QStringDecoder::System);
    return sys.decode(bytes);
#else
    // Windows-1251, the code page of Russian Windows; 0x98 is unassigned and maps to U+FFFD.
    static const char16_t high[128] = {
        0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
        0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
        0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
        0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
        0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
        0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
        0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
        0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F};
    QString out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const unsigned char u = static_cast<unsigned char>(c);
        out.append(u < 0x80 ? QChar(u) : QChar(high[u - 0x80]));
    }
    return out;
#endif
}

QString decode(const QByteArray &bytes, bool *damaged)
{
    if (damaged)
        *damaged = false;
    // After the mark the text is UTF-8 whatever the counts; a single invalid byte marks it
    // damaged.
    if (bytes.startsWith(utf8Bom())) {
        const QByteArray body = bytes.mid(3);
        if (damaged)
            *damaged = scanUtf8(body).invalid > 0;
        return QString::fromUtf8(body);
    }
    // Checked after the UTF-8 mark; damaged stays false on this path.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder dec(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        return dec.decode(bytes.mid(2));
    }
    const Utf8Scan scan = scanUtf8(bytes);
    if (scan.invalid == 0)
        return QString::fromUtf8(bytes);
    // Ten two-byte letters and one stray byte give 10 > 1, so the text is damaged UTF-8; eight
    // ANSI letters with one chance pair give 1 against 6, so they go to the code page; equal
    // counts also fall to ANSI.
    if (scan.multiByte > scan.invalid) {
        if (damaged)
            *damaged = true;
        return QString::fromUtf8(bytes);   // each invalid byte becomes U+FFFD
    }
    return decodeAnsi(bytes);
}

// bytes is assigned before the error check, so after a read failure it holds whatever readAll
// returned; error is left untouched on success.
bool readBytes(const QString &path, QByteArray &bytes, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Не удалось открыть файл «%1»: %2")
                         .arg(QDir::toNativeSeparators(path), FileErrors::reason(f, path, false));
        return false;
    }
    bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        if (error)
            *error = QStringLiteral("Не удалось прочитать файл «%1»: %2")
                         .arg(QDir::toNativeSeparators(path), FileErrors::reason(f, path, false));
        return false;
    }
    return true;
}

// text is left unchanged when the file cannot be opened or read.
bool read(const QString &path, QString &text, QString *error, bool *damaged)
{
    QByteArray bytes;
    if (!readBytes(path, bytes, error))
        return false;
    text = decode(bytes, damaged);
    return true;
}

} // namespace TextFile
