#include "ArtilleryCalculations.h"
#include "MathExt.h"
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

// Approximate "Метео 11" bulletins from ground observations at the meteorological post: the
// ground values are carried to nine standard heights with fixed tables of how the temperature
// deviation, the wind speed and the wind direction change with height.

namespace {

const QString kBulletinName = QStringLiteral("\"Метео 11 приближенный\"");

constexpr int kLayers = 9;

// Standard heights, metres.
const int kHeights[kLayers] = {200, 400, 800, 1200, 1600, 2000, 2400, 3000, 4000};

// Increase of the wind direction with height, mils.
const int kDirIncrease[kLayers] = {100, 200, 300, 300, 400, 400, 400, 500, 500};

// Ground temperature deviations that head the columns of the temperature table (negated).
constexpr int kSteps = 14;
const int kStep[kSteps] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 20, 30, 40, 50};

// Temperature deviation at height for a negative ground deviation; row = height, column =
// ground deviation −1, −2 … −10, −20, −30, −40, −50.
const int kTempTable[kLayers][kSteps] = {
    { -1,  -2,  -3,  -4,  -5,  -6,  -7,  -8,  -8,  -9, -20, -29, -39, -49},
    { -1,  -2,  -3,  -4,  -5,  -6,  -6,  -7,  -8,  -9, -19, -29, -38, -48},
    { -1,  -2,  -3,  -4,  -5,  -6,  -6,  -7,  -7,  -8, -18, -28, -37, -46},
    { -1,  -2,  -3,  -4,  -4,  -5,  -5,  -6,  -7,  -8, -17, -26, -35, -44},
    { -1,  -2,  -3,  -3,  -4,  -4,  -5,  -6,  -7,  -7, -17, -25, -34, -42},
    { -1,  -2,  -3,  -3,  -4,  -4,  -5,  -6,  -6,  -7, -16, -24, -32, -40},
    { -1,  -2,  -2,  -3,  -4,  -4,  -5,  -5,  -6,  -7, -15, -23, -31, -38},
    { -1,  -2,  -2,  -3,  -4,  -4,  -4,  -5,  -5,  -6, -15, -22, -30, -37},
    { -1,  -2,  -2,  -3,  -4,  -4,  -4,  -4,  -5,  -6, -14, -20, -27, -34},
};

// Wind speed at height, m/s, from the ground wind speed; column = 3 … 15 m/s.
constexpr int kWindFirst = 3, kWindLast = 15;
const int kSpeedByWind[kLayers][kWindLast - kWindFirst + 1] = {
    {  4,   6,   8,   9,  10,  12,  14,  15,  16,  18,  20,  21,  22},
    {  5,   7,  10,  11,  12,  14,  17,  18,  20,  22,  23,  25,  27},
    {  5,   8,  10,  11,  13,  15,  18,  19,  21,  23,  25,  27,  28},
    {  5,   8,  11,  12,  13,  16,  19,  20,  22,  24,  26,  28,  30},
    {  6,   8,  11,  13,  14,  17,  20,  21,  23,  25,  27,  29,  32},
    {  6,   9,  11,  13,  14,  17,  20,  21,  24,  26,  28,  30,  32},
    {  6,   9,  12,  14,  15,  18,  21,  22,  25,  27,  29,  32,  34},
    {  6,   9,  12,  14,  15,  18,  21,  23,  25,  28,  30,  32,  36},
    {  6,  10,  12,  14,  16,  19,  22,  24,  26,  29,  32,  34,  36},
};

// Wind speed at height, m/s, from the drift of a rifle bullet; column = 40 … 150 m by 10.
constexpr int kDriftFirst = 40, kDriftLast = 150;
const int kSpeedByDrift[kLayers][(kDriftLast - kDriftFirst) / 10 + 1] = {
    {  3,   4,   5,   6,   7,   7,   8,   9,  10,  11,  12,  12},
    {  4,   5,   6,   7,   8,   9,  10,  11,  12,  13,  14,  15},
    {  4,   5,   6,   7,   8,   9,  10,  11,  13,  14,  15,  16},
    {  4,   5,   7,   8,   8,   9,  11,  12,  13,  15,  15,  16},
    {  4,   6,   7,   8,   9,  10,  11,  13,  14,  15,  17,  17},
    {  4,   6,   7,   8,   9,  10,  11,  13,  14,  16,  17,  18},
    {  4,   6,   8,   9,   9,  10,  12,  14,  15,  16,  18,  19},
    {  5,   6,   8,   9,  10,  11,  12,  14,  15,  17,  18,  19},
    {  5,   6,   8,   9,  10,  11,  12,  14,  16,  18,  19,  20},
};

// A rounded value as a whole number for the digit groups. A value that is not finite, or too
// large to be a whole number of the bulletin, ends the solve.
long long Whole(double x, const char *what)
{
    if (!std::isfinite(x))
        throw ECalcError(NonFiniteMessage());
    if (std::fabs(x) > 1e12)
        throw ECalcError(QStringLiteral("Расчёт невозможен: значение «%1» слишком велико. "
                                        "Проверьте исходные данные.").arg(QString::fromUtf8(what)));
    return static_cast<long long>(x);
}

// Digits of |x|, at least `width` of them, with `negativeOffset` added for a negative x.
QString CodeN(long long x, int width, long long negativeOffset)
{
    const long long c = x >= 0 ? x : -x + negativeOffset;
    return QString::number(c).rightJustified(width, QLatin1Char('0'));
}
QString Code3(long long x) { return CodeN(x, 3, 500); }
QString Code2(long long x) { return CodeN(x, 2, 50); }

// At least two digits, a minus sign in front of a negative value.
QString Two(long long x)
{
    return Numbers::fmt("%.2d", x);
}

// Correction of the air temperature to the virtual temperature, °C.
double TempCorrection(long long T)
{
    if (T <= 0) return 0;
    if (T <= 5) return 0.5;
    if (T <= 15) return 1;
    if (T <= 20) return 1.5;
    if (T <= 25) return 2;
    if (T <= 30) return 3.5;
    if (T < 40) return (T - 30) / 10.0 + 3.5;
    return 4.5;
}

// Temperature deviation at height k for the ground deviation d.
long long TempAtHeight(long long d, int k)
{
    if (d >= 0)
        return d;
    if (d == -1)
        return kTempTable[k][0];
    if (d <= -kStep[kSteps - 1])
        return kTempTable[k][kSteps - 1];
    const long long m = -d;
    for (int i = 0; i + 1 < kSteps; ++i) {
        if (kStep[i] <= m && m <= kStep[i + 1]) {
            const double b = kTempTable[k][i], c = kTempTable[k][i + 1];
            const double f = kStep[i], e = kStep[i + 1];
            return static_cast<long long>(RoundHalfEven(b + (double(d) + f) * (b - c) / (e - f)));
        }
    }
    return kTempTable[k][kSteps - 1];   // not reached: −50 < d < −1 always falls in a column pair
}

// The integer a text spells (blanks around allowed), or the default.
int IntOr(const QString &text, int def)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : def;
}

// One part of the time ("hh", "mm" or "ss"): 0 when it is empty or not a whole number; a whole
// number outside 0 … max (also one too long for any integer type) is refused with the field named,
// instead of a bulletin group that would carry it.
int TimePart(const QString &text, int max, const char *what)
{
    static const QRegularExpression whole(QStringLiteral("^[+-]?\\d+$"));
    const QString t = text.trimmed();
    if (!whole.match(t).hasMatch())
        return 0;
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok);
    if (!ok || v < 0 || v > max)
        throw ECalcError(QStringLiteral("Неверное время в поле «Дата и время расчёта»: %1 должны быть от 0 до %2.")
                             .arg(QString::fromUtf8(what))
                             .arg(max));
    return int(v);
}

// Day, hour and tens of minutes: "ddhhm". The minutes are rounded to tens; 60 carries into the
// next hour, and hour 24 becomes 0 (the day stays).
QString DateTimeGroup(const QString &date, const QString &time)
{
    const int dot = date.indexOf(QLatin1Char('.'));
    const int day = dot < 0 ? 1 : IntOr(date.left(dot), 1);
    int hour = 0, minutes = 0;
    const int colon = time.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        hour = TimePart(time.left(colon), 23, "часы");
        const int next = time.indexOf(QLatin1Char(':'), colon + 1);
        minutes = TimePart(next < 0 ? time.mid(colon + 1) : time.mid(colon + 1, next - colon - 1), 59, "минуты");
        if (next >= 0)
            TimePart(time.mid(next + 1), 59, "секунды");
    }
    int tens = (minutes + 5) / 10;
    if (tens > 5) {
        ++hour;
        tens = 0;
        if (hour >= 24)
            hour = 0;
    }
    return Numbers::fmt("%.2d%.2d%d", day, hour, tens);
}

// Inputs common to both kinds of bulletin.
struct TGround {
    QString date, time;
    double Hmp = 0, pressure = 0, temp = 0;
};

TGround ReadGround(const Values &v)
{
    TGround g;
    g.date = GetText(v, QStringLiteral("CalcDate"));
    g.time = GetText(v, QStringLiteral("CalcTime"));
    g.Hmp = GetNum(v, QStringLiteral("Hmp"));
    g.pressure = GetNum(v, QStringLiteral("Pressure"));
    g.temp = GetNum(v, QStringLiteral("Temp"));
    return g;
}

// Wind direction in mils reduced to 0 … 5999 (360° is the same direction as 0°).
long long ReduceDir(double mils)
{
    if (!std::isfinite(mils))
        throw ECalcError(NonFiniteMessage());
    double d = std::fmod(RoundHalfEven(mils), 6000.0);
    if (d < 0)
        d += 6000;
    if (d >= 6000)
        d -= 6000;
    return static_cast<long long>(d);
}

// The bulletin line for the ground values, the direction in mils and the speed at each height.
template <class SpeedAt>
QString Bulletin(const TGround &g, long long dir, SpeedAt speedAt)
{
    const long long H = Whole(RoundHalfEven(g.Hmp), "Высота метеопоста");
    const long long P = Whole(RoundHalfEven(g.pressure), "Давление");
    const long long T = Whole(RoundHalfEven(g.temp), "Температура");
    const long long dP = P - 750;
    const double Tv = RoundHalfEven(double(T) + TempCorrection(T));
    const long long dT0 = static_cast<long long>(RoundHalfEven(Tv - 15.9));

    QString layers;
    for (int k = 0; k < kLayers; ++k) {
        const long long direction = (dir + kDirIncrease[k]) % 6000;
        layers += QStringLiteral(" - %1-%2%3%4")
                      .arg(Two(kHeights[k] / 100), Code2(TempAtHeight(dT0, k)),
                           Two(direction / 100), Two(speedAt(k)));
    }
    return QStringLiteral("Бюллетень: \"Метео 11 приближенный -- %1-%2-%3%4\"")
        .arg(DateTimeGroup(g.date, g.time), Numbers::fmt("%.4d", H), Code3(dP) + Code2(dT0), layers);
}

// Title and the first input lines of the report.
TReport MeteoHead(const QString &name, const QString &label, const TGround &g)
{
    TReport r = InputsReport(name, label);
    r.text(QStringLiteral("Дата/время: ") + g.date + QLatin1Char(' ') + g.time);
    r.line("Высота метеопоста: %.0f м", g.Hmp);
    r.line("Давление: %.0f мм рт.ст.", g.pressure);
    r.line("Температура: %.0f °C", g.temp);
    return r;
}

QString MeteoTail(TReport &r, const QString &bulletin)
{
    r.empty();
    r.text(bulletin);
    return r.close();
}

// The bulletin from the ground wind, in degrees and metres per second, under the task's title.
QString WindBulletin(const Values &v, const QString &name, const QString &label)
{
    const TGround g = ReadGround(v);
    const double dirDeg = GetNum(v, QStringLiteral("WindDirDeg"));
    const double windSpeed = GetNum(v, QStringLiteral("WindSpeed"));

    const long long dir = ReduceDir(dirDeg * 6000.0 / 360.0);
    const long long W = Whole(RoundHalfEven(windSpeed), "Скорость ветра");
    const QString bulletin = Bulletin(g, dir, [W](int k) -> long long {
        if (W <= 2)
            return W;
        return kSpeedByWind[k][std::min<long long>(W, kWindLast) - kWindFirst];
    });

    TReport r = MeteoHead(name, label, g);
    r.line("Направление ветра: %.0f град (%.0f дел.)", dirDeg, double(dir));
    r.line("Скорость ветра: %.0f м/с", windSpeed);
    return MeteoTail(r, bulletin);
}

} // namespace

QString CalcMeteoBulletin(const Values &v, const QString &name)
{
    return WindBulletin(v, name, QStringLiteral("2МП – бюллетень ") + kBulletinName);
}

QString CalcMeteoBulletinDMK(const Values &v, const QString &name)
{
    return WindBulletin(v, name, QStringLiteral("3МП – ДМК, бюллетень ") + kBulletinName);
}

QString CalcMeteoBulletinRifle(const Values &v, const QString &name)
{
    const TGround g = ReadGround(v);
    const double dirDel = GetNum(v, QStringLiteral("WindDirDel"));
    const double drift = GetNum(v, QStringLiteral("BulletDrift"));

    const long long dir = ReduceDir(dirDel);
    const double B = RoundHalfEven(drift);
    const QString bulletin = Bulletin(g, dir, [B](int k) -> long long {
        if (B < kDriftFirst)
            return 0;
        const int column = (static_cast<int>(std::min<double>(B, kDriftLast)) - kDriftFirst) / 10;
        return kSpeedByDrift[k][column];
    });

    TReport r = MeteoHead(name, QStringLiteral("3МП – ВР, бюллетень ") + kBulletinName, g);
    r.line("Направление ветра: %.0f дел. угл.", dirDel);
    r.line("Дальность сноса пули: %.0f м", drift);
    return MeteoTail(r, bulletin);
}
