/*
 * The two coordinate services of the task window turn field texts into report text.
 * ZoneConvertText reads a full X and Y, derives the zone from Y and asks ConvertToNeighbourZone
 * for the west and east neighbours. CoordTransformText parses the three fields according to source
 * system and format, hands the point to ConvertCoordinates and writes the result according to
 * target system and format. Angles go through FormatGeoValue, which uses plainDecimal for the
 * decimal form. Every failure, a non-finite result included, comes back as text after kErrorPrefix
 * rather than as an exception.
 */
#include "ServiceTasks.h"
#include "Numbers.h"
#include "uCoordConvert.h"
#include "uExactDatum.h"
#include "uGisCalc.h"
#include "uZoneConvert42.h"
#include <charconv>
#include <cmath>
#include <exception>
#include <string>
#include <string_view>
#include <system_error>

namespace {
const QString kCrLf = QStringLiteral("\r\n");
const QString kDms = QStringLiteral("Градусы-минуты-секунды");
const QString kDecimal = QStringLiteral("Градусы (десятичные)");
const QString kWGS84 = QStringLiteral("WGS84");
const QString kErrorPrefix = QStringLiteral("Ошибка преобразования координат: ");
const QString kNotFinite = QStringLiteral("результат не является конечным числом, проверьте исходные данные");

// A finite value rounded to 15 significant digits and written out in full, without an exponent
// and without trailing zeros: 5e-05 as "0.00005", 1e+15 as "1000000000000000".
QString plainDecimal(double v)
{
    // The scientific form with 14 fraction digits is at most about 22 characters, so 40 leaves
    // room.
    char buf[40];
    // d.dddddddddddddde±x: the 15 significant digits after rounding, and the decimal exponent
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, 14);
    // Any step that cannot take the string apart falls back to the library's usual text of the
    // number.
    if (res.ec != std::errc())
        return Numbers::toText(v);
    const std::string_view sci(buf, size_t(res.ptr - buf));
    const auto e = sci.find('e');
    // Needs a leading digit and a dot before the 'e' (e at index 2 or more past the dot) and at
    // least one character after the exponent sign.
    if (e == std::string_view::npos || e < 3 || e + 2 >= sci.size())
        return Numbers::toText(v);
    // The leading digit joined to the fraction digits, with the dot at index 1 dropped:
    // "1.23450000000000e+02" gives "123450000000000".
    std::string digits = std::string(sci.substr(0, 1)) + std::string(sci.substr(2, e - 2));
    int exponent = 0;
    // from_chars accepts a leading minus but not a plus, so a '+' is skipped and a '-' is left for
    // it to parse.
    const char *expStart = sci.data() + e + (sci[e + 1] == '+' ? 2 : 1);
    if (std::from_chars(expStart, sci.data() + sci.size(), exponent).ec != std::errc())
        return Numbers::toText(v);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    // Only a zero mantissa strips down to "0"; the sign is not added in this case.
    if (digits == "0")
        return QStringLiteral("0");
    std::string out;
    // Example 123.45: digits "12345", exponent 2, so three digits go before the dot, giving
    // "123.45". Example 5e-05: exponent -5 puts four zeros after "0.", giving "0.00005".
    if (exponent < 0)
        out = "0." + std::string(size_t(-exponent - 1), '0') + digits;
    else if (size_t(exponent) + 1 >= digits.size())
        out = digits + std::string(size_t(exponent) + 1 - digits.size(), '0');
    else
        out = digits.substr(0, size_t(exponent) + 1) + "." + digits.substr(size_t(exponent) + 1);
    // The digits came from the absolute value, so the sign is restored here from v itself.
    if (v < 0)
        out.insert(out.begin(), '-');
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}
}

QString ZoneConvertText(const Values &v)
{
    const double X = ReadNum(v.value(QStringLiteral("ZoneX")), 0);
    const double Y = ReadNum(v.value(QStringLiteral("ZoneY")), 0);
    // A zero zone means Y carries no usable zone number, and nothing is converted.
    const int zone = ZoneFromY(Y);
    if (zone == 0)
        return QStringLiteral("Ошибка: неверный номер зоны в координате Y");

    double wX = 0, wY = 0, eX = 0, eY = 0;
    // Direction 0 is reported as the western zone (zone − 1), direction 1 as the eastern one (zone
    // + 1).
    const bool west = ConvertToNeighbourZone(X, Y, 0, wX, wY);
    const bool east = ConvertToNeighbourZone(X, Y, 1, eX, eY);
    // The report fails only when both sides fail; one side that converts is still shown alone.
    if (!west && !east)
        return QStringLiteral("Ошибка преобразования координат. Проверьте исходные данные.");
    // far beyond the pole the series overflow: no "X = inf" in the report
    if ((west && !(std::isfinite(wX) && std::isfinite(wY))) || (east && !(std::isfinite(eX) && std::isfinite(eY))))
        return kErrorPrefix + kNotFinite;
    QString text;
    if (west)
        text += Numbers::fmt("Перевод в западную зону (Zone %d):", zone - 1) + kCrLf
              + Numbers::fmt("X = %.3f", wX) + kCrLf + Numbers::fmt("Y = %.3f", wY) + kCrLf + kCrLf;
    if (east)
        text += Numbers::fmt("Перевод в восточную зону (Zone %d):", zone + 1) + kCrLf
              + Numbers::fmt("X = %.3f", eX) + kCrLf + Numbers::fmt("Y = %.3f", eY);
    return text;
}

QString FormatGeoValue(double value, const QString &format, bool isLatitude)
{
    // NaN and infinities skip both formats, so DMS formatting never sees them.
    if (!std::isfinite(value))
        return Numbers::toText(value);
    if (format == kDms)
        return FormatDMS(value, isLatitude);
    return plainDecimal(value);
}

QString CoordTransformText(const QString &S, const QString &F, const QString &T, const QString &G,
                           const QStringList &coordTexts)
{
    // Every exception type is caught below and turned into text, so callers never see a throw.
    try {
        if (coordTexts.size() < 3)
            throw EGeodesyError(QStringLiteral("Недостаточно полей ввода координат"));
        T3DPoint point;
        // Any source other than "WGS84" is read as three plain numbers in field order.
        if (S != kWGS84) {
            point = T3DPoint(ReadNum(coordTexts[0]), ReadNum(coordTexts[1]), ReadNum(coordTexts[2]));
        } else {
            // DMS text goes through ParseDMS and is scaled by kRadToDeg; decimal text is read as
            // it stands. The third field becomes the height in both cases.
            if (F == kDms)
                point = T3DPoint(ParseDMS(coordTexts[0]) * kRadToDeg, ParseDMS(coordTexts[1]) * kRadToDeg, 0);
            else
                point = T3DPoint(ReadNum(coordTexts[0]), ReadNum(coordTexts[1]), 0);
            point.H() = ReadNum(coordTexts[2]);
        }

        // the state transformation serves whenever an SK-42 side is converted with the option on;
        // the report then says so on a line of its own
        static const QString kSK42 = QStringLiteral("СК-42");
        // Decided before the conversion so the report line matches the setting the conversion ran
        // under.
        const bool exact = ExactDatum::Enabled() && (S == kSK42 || T == kSK42);
        const QString exactLine = exact ? kCrLf + QStringLiteral("Преобразование: ") + ExactDatum::Label() : QString();
        T3DPoint r = ConvertCoordinates(S, T, point, F);
        if (!std::isfinite(r.X) || !std::isfinite(r.Y) || !std::isfinite(r.Z))
            throw EGeodesyError(kNotFinite);

        // Rectangular targets print three coordinates to the millimetre and ignore the output
        // format G.
        if (T != kWGS84)
            return Numbers::fmt("X: %.3f", r.X) + kCrLf + Numbers::fmt("Y: %.3f", r.Y) + kCrLf
                 + Numbers::fmt("Z: %.3f", r.Z) + exactLine;
        // B and L are scaled by kRadToDeg only for the decimal form; the DMS form receives them
        // unscaled, since FormatDMS takes radians.
        if (G == kDecimal) {
            r.B() *= kRadToDeg;
            r.L() *= kRadToDeg;
        }
        return Numbers::fmt("Широта: %s", FormatGeoValue(r.B(), G, true)) + kCrLf
             + Numbers::fmt("Долгота: %s", FormatGeoValue(r.L(), G, false)) + kCrLf
             + Numbers::fmt("Высота: %.3f", r.H()) + exactLine;
    } catch (const EGeodesyError &e) {
        return kErrorPrefix + e.Message();
    } catch (const std::exception &e) {
        return kErrorPrefix + QString::fromUtf8(e.what());
    } catch (...) {
        return kErrorPrefix + QStringLiteral("непредвиденная ошибка");
    }
}
