#include "uInputBuilder.h"
#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

const char *kTag = "tag";

const QString kInfoOpData = QStringLiteral("Дополнительные данные для определения ОП:");
const QString kShortBaseNote = QStringLiteral("Угол между направлениями на привязываемую точку и на другой конец базы равен 15-00");

// Rows of every task after the name row. "I:" starts an information line; "@" a special row;
// "@PAIRS:A,B:_sfx" the four pairs A1_sfx, B1_sfx, …, A4_sfx, B4_sfx; anything else is a key.
const QHash<QString, QStringList> &Sequences()
{
    static const QHash<QString, QStringList> seq = [] {
        QHash<QString, QStringList> s;
        const QStringList opTail = {QStringLiteral("I:") + kInfoOpData, QStringLiteral("AlphaPan"), QStringLiteral("DistPan"),
                                    QStringLiteral("MainDir"), QStringLiteral("NavX"), QStringLiteral("NavY")};
        const QStringList opTailGun = {QStringLiteral("I:") + kInfoOpData, QStringLiteral("AngleGun"), QStringLiteral("DistGun"),
                                       QStringLiteral("MainDir"), QStringLiteral("NavX"), QStringLiteral("NavY")};
        QStringList traverseLegs;
        for (int i = 1; i <= 5; ++i)
            traverseLegs << QStringLiteral("Angle%1").arg(i) << QStringLiteral("Dist%1").arg(i);
        const QStringList oriented = {QStringLiteral("X1"), QStringLiteral("Y1"), QStringLiteral("Alpha1"),
                                      QStringLiteral("X2"), QStringLiteral("Y2"), QStringLiteral("Alpha2")};
        const QStringList angles = {QStringLiteral("X1"), QStringLiteral("Y1"), QStringLiteral("X2"), QStringLiteral("Y2"),
                                    QStringLiteral("X3"), QStringLiteral("Y3"), QStringLiteral("Angle12"), QStringLiteral("Angle13")};
        const QStringList angleDist = {QStringLiteral("X1"), QStringLiteral("Y1"), QStringLiteral("X2"), QStringLiteral("Y2"),
                                       QStringLiteral("Dist1"), QStringLiteral("Dist2"), QStringLiteral("Angle")};
        const QStringList xyDir = {QStringLiteral("X0"), QStringLiteral("Y0"), QStringLiteral("Dir0")};
        const QStringList polar = {QStringLiteral("X0"), QStringLiteral("Y0"), QStringLiteral("Alpha"), QStringLiteral("Dist")};
        const QStringList shortBase = {QStringLiteral("X0"), QStringLiteral("Y0"), QStringLiteral("Alpha"),
                                       QStringLiteral("I:") + kShortBaseNote, QStringLiteral("BaseLen"), QStringLiteral("BaseAngle")};
        const QStringList knp = {QStringLiteral("Xknp"), QStringLiteral("Yknp"), QStringLiteral("Hknp")};
        const QStringList batchCommon = {QStringLiteral("ProjectileType"), QStringLiteral("ChargeID_osn"), QStringLiteral("ChargeID_sost")};
        const QStringList batchTail = {QStringLiteral("DeltaXv0"), QStringLiteral("Charge"), QStringLiteral("AimRange"),
                                       QStringLiteral("Elevation"), QStringLiteral("TempCharge_osn"), QStringLiteral("TempCharge_sost"),
                                       QStringLiteral("WeightSign_osn"), QStringLiteral("WeightSign_sost")};
        const QStringList knpOp = {QStringLiteral("Xknp"), QStringLiteral("Yknp"), QStringLiteral("Xop"), QStringLiteral("Yop")};
        const QStringList lrOp = {QStringLiteral("Xl"), QStringLiteral("Yl"), QStringLiteral("Xr"), QStringLiteral("Yr"),
                                  QStringLiteral("Xop"), QStringLiteral("Yop")};
        const QStringList meteo = {QStringLiteral("@DT"), QStringLiteral("Hmp"), QStringLiteral("Pressure"), QStringLiteral("Temp")};

        s[QStringLiteral("1R_Range")] = QStringList{QStringLiteral("D"), QStringLiteral("M"), QStringLiteral("Alpha")} + knp;
        s[QStringLiteral("1R_Conj")] = {QStringLiteral("Angle1"), QStringLiteral("M1"), QStringLiteral("Angle2"), QStringLiteral("M2"),
                                        QStringLiteral("Xknp1"), QStringLiteral("Yknp1"), QStringLiteral("Hknp1"),
                                        QStringLiteral("Xknp2"), QStringLiteral("Yknp2"), QStringLiteral("Hknp2")};
        s[QStringLiteral("1R_Stop")] = QStringList{QStringLiteral("TimeSec"), QStringLiteral("SoundSpeed"), QStringLiteral("M"),
                                                   QStringLiteral("Alpha")} + knp;
        const QStringList trenches = {QStringLiteral("I:Введите параметры исходной точки (ОП):"), QStringLiteral("@BASE"),
                                      QStringLiteral("I:Траншеи (Д, м; М, дел; α, дел; фронт, дел):"), QStringLiteral("@GROUPS")};
        s[QStringLiteral("2Р_3")] = trenches;
        s[QStringLiteral("2Р_4")] = trenches;
        s[QStringLiteral("2Р_5")] = trenches;
        s[QStringLiteral("2TG_Oriented")] = QStringList{QStringLiteral("I:Обратная засечка с использованием ориентированного прибора")} + oriented;
        s[QStringLiteral("2TG_Oriented_OP")] =
            QStringList{QStringLiteral("I:Определение координат ОП по обратной засечке (ориентированный прибор)")} + oriented + opTail;
        s[QStringLiteral("2TG_Angles")] = QStringList{QStringLiteral("I:Обратная засечка по измеренным углам")} + angles;
        s[QStringLiteral("2TG_Angles_OP")] =
            QStringList{QStringLiteral("I:Определение координат ОП по обратной засечке по углам")} + angles + opTailGun;
        s[QStringLiteral("2TG_AngleDist")] = QStringList{QStringLiteral("I:Обратная засечка по измеренному углу и расстояниям")} + angleDist;
        s[QStringLiteral("2TG_AngleDist_OP")] =
            QStringList{QStringLiteral("I:Определение координат ОП по засечке по углу и расстояниям")} + angleDist + opTailGun;
        s[QStringLiteral("2TG_Traverse")] = QStringList{QStringLiteral("I:Висячий ход с пятью сторонами")} + xyDir + traverseLegs;
        s[QStringLiteral("2TG_Traverse_OP")] = QStringList{QStringLiteral("I:Определение координат ОП по висячему ходу")} + xyDir +
                                               traverseLegs +
                                               QStringList{QStringLiteral("I:") + kInfoOpData, QStringLiteral("MainDir"),
                                                           QStringLiteral("NavX"), QStringLiteral("NavY")};
        s[QStringLiteral("2TG_Polar")] = QStringList{QStringLiteral("I:Полярный способ")} + polar;
        s[QStringLiteral("2TG_Polar_OP")] = QStringList{QStringLiteral("I:Определение координат ОП полярным способом")} + polar + opTail;
        s[QStringLiteral("2TG_ShortBase")] =
            QStringList{QStringLiteral("I:Полярный способ с определением дальности по короткой базе")} + shortBase;
        s[QStringLiteral("2TG_ShortBase_OP")] =
            QStringList{QStringLiteral("I:Определение координат ОП полярным способом по короткой базе")} + shortBase + opTail;
        s[QStringLiteral("1БП")] = {QStringLiteral("I:Задача 1БП: Расчёт суммарного отклонения начальной скорости снарядов"),
                                    QStringLiteral("V_izn"), QStringLiteral("ProjectileType"), QStringLiteral("WeightSigns"),
                                    QStringLiteral("ChargeID"), QStringLiteral("ChargeTemp"), QStringLiteral("Elevation"),
                                    QStringLiteral("Shots")};
        s[QStringLiteral("2БП_ДАК")] =
            QStringList{QStringLiteral("I:Задача 2БП (ДАК): Расчёт суммарного отклонения начальной скорости по результатам сострела партий (дальномерный способ)")} +
            knpOp + batchCommon + QStringList{QStringLiteral("DeltaV_osn")} + batchTail +
            QStringList{QStringLiteral("I:Основная партия (известная): результаты засечки разрывов"), QStringLiteral("@PAIRS:Alpha,Dist:_osn"),
                        QStringLiteral("I:Состреливаемая партия: результаты засечки разрывов"), QStringLiteral("@PAIRS:Alpha,Dist:_sost")};
        s[QStringLiteral("2БП_СН")] =
            QStringList{QStringLiteral("I:Задача 2БП (СН): Расчёт суммарного отклонения начальной скорости по результатам сострела партий (сопряжённое наблюдение)")} +
            lrOp + batchCommon + QStringList{QStringLiteral("DeltaV_osn")} + batchTail +
            QStringList{QStringLiteral("I:Основная партия (известная): углы с левого и правого пунктов (4 пары)"), QStringLiteral("@PAIRS:AlphaL,AlphaR:_osn"),
                        QStringLiteral("I:Состреливаемая партия: углы с левого и правого пунктов (4 пары)"), QStringLiteral("@PAIRS:AlphaL,AlphaR:_sost")};
        s[QStringLiteral("3БП_ДАК")] =
            QStringList{QStringLiteral("I:Задача 3БП (ДАК): Расчёт разнобоя орудия по дальномерному способу")} + knpOp + batchCommon + batchTail +
            QStringList{QStringLiteral("I:Основное орудие (эталон): результаты засечки разрывов"), QStringLiteral("@PAIRS:Alpha,Dist:_osn"),
                        QStringLiteral("I:Определяемое орудие: результаты засечки разрывов"), QStringLiteral("@PAIRS:Alpha,Dist:_sost")};
        s[QStringLiteral("3БП_СН")] =
            QStringList{QStringLiteral("I:Задача 3БП (СН): Расчёт разнобоя орудия по способу сопряжённого наблюдения")} + lrOp + batchCommon + batchTail +
            QStringList{QStringLiteral("I:Основное орудие (эталон): углы с левого и правого пунктов (4 пары)"), QStringLiteral("@PAIRS:AlphaL,AlphaR:_osn"),
                        QStringLiteral("I:Определяемое орудие: углы с левого и правого пунктов (4 пары)"), QStringLiteral("@PAIRS:AlphaL,AlphaR:_sost")};
        s[QStringLiteral("2МП")] = QStringList{QStringLiteral("I:Задача 2МП: Снятие отсчётов и составление бюллетеня «Метеосредний»")} + meteo +
                                   QStringList{QStringLiteral("WindDirDeg"), QStringLiteral("WindSpeed")};
        s[QStringLiteral("3МП_ДМК")] = QStringList{QStringLiteral("I:Задача 3МП (ДМК): Составление приближенного бюллетеня по данным ветрового ружья")} +
                                       meteo + QStringList{QStringLiteral("WindDirDeg"), QStringLiteral("WindSpeed")};
        s[QStringLiteral("3МП_ВР")] = QStringList{QStringLiteral("I:Задача 3МП (ВР): Составление приближенного бюллетеня по данным винтовочного прибора")} +
                                      meteo + QStringList{QStringLiteral("WindDirDel"), QStringLiteral("BulletDrift")};
        s[QStringLiteral("ZoneConvert")] = {QStringLiteral("I:Перевод прямоугольных координат СК-42 в соседние зоны"),
                                            QStringLiteral("ZoneX"), QStringLiteral("ZoneY")};
        s[QStringLiteral("CoordTransform")] = {QStringLiteral("@COORD")};
        return s;
    }();
    return seq;
}

const QHash<QString, QString> &CommonLabels()
{
    static const QHash<QString, QString> l = [] {
        QHash<QString, QString> m;
        auto add = [&m](const char *k, const char *v) { m.insert(QString::fromUtf8(k), QString::fromUtf8(v)); };
        add("D", "Дальность до цели Д (м):");
        add("M", "Угол места М (дел. угл.):");
        add("Xknp", "Координаты КНП X (м):");
        add("Yknp", "Координаты КНП Y (м):");
        add("Hknp", "Высота КНП h (м):");
        add("M1", "Угол места с КНП1 (дел. угл.):");
        add("M2", "Угол места с КНП2 (дел. угл.):");
        add("Xknp1", "Координаты КНП1 X1 (м):");
        add("Yknp1", "Координаты КНП1 Y1 (м):");
        add("Hknp1", "Высота КНП1 h1 (м):");
        add("Xknp2", "Координаты КНП2 X2 (м):");
        add("Yknp2", "Координаты КНП2 Y2 (м):");
        add("Hknp2", "Высота КНП2 h2 (м):");
        add("TimeSec", "Время t (сек):");
        add("SoundSpeed", "Скорость звука V (м/с):");
        add("X1", "Координата X исходного пункта 1 (м):");
        add("Y1", "Координата Y исходного пункта 1 (м):");
        add("X2", "Координата X исходного пункта 2 (м):");
        add("Y2", "Координата Y исходного пункта 2 (м):");
        add("X3", "Координата X исходного пункта 3 (м):");
        add("Y3", "Координата Y исходного пункта 3 (м):");
        add("Alpha1", "Дирекционный угол с привязываемой точки на пункт 1 (дел. угл.):");
        add("Alpha2", "Дирекционный угол с привязываемой точки на пункт 2 (дел. угл.):");
        add("AlphaPan", "Дирекционный угол с привязываемой точки на панораму орудия (дел. угл.):");
        add("DistPan", "Расстояние от привязываемой точки до панорамы (м):");
        add("MainDir", "Дирекционный угол основного направления стрельбы (дел. угл.):");
        add("NavX", "Координата X точки наводки (м):");
        add("NavY", "Координата Y точки наводки (м):");
        add("Angle12", "Горизонтальный угол между направлениями 1-2 (дел. угл.):");
        add("Angle13", "Горизонтальный угол между направлениями 1-3 (дел. угл.):");
        add("AngleGun", "Горизонтальный угол между направлением на пункт 1 и на панораму (дел. угл.):");
        add("DistGun", "Расстояние от привязываемой точки до панорамы (м):");
        add("X0", "Координата X исходного пункта (м):");
        add("Y0", "Координата Y исходного пункта (м):");
        add("Dir0", "Дирекционный угол ориентирного направления (дел. угл.):");
        add("BaseLen", "Длина короткой базы (м, кратна 10):");
        add("BaseAngle", "Горизонтальный угол с другого конца базы (дел. угл.):");
        add("V_izn", "Отклонение из-за износа ствола ΔVизн (%):");
        add("ProjectileType", "Вид отстреливаемого снаряда:");
        add("WeightSigns", "Весовые знаки снарядов:");
        add("ChargeID", "Номер и партия заряда:");
        add("ChargeTemp", "Температура зарядов (°C):");
        add("Elevation", "Угол возвышения орудия (дел. угл.):");
        add("Shots", "Отсчёты выстрелов (через запятую, %):");
        add("Xop", "Координаты ОП X (м):");
        add("Yop", "Координаты ОП Y (м):");
        add("DeltaV_osn", "Известное отклонение ΔV0 осн (%):");
        add("DeltaXv0", "Поправка ΔXv0 (м):");
        add("Charge", "Номер заряда (1..7, д):");
        add("AimRange", "Прицел (дальность, м):");
        add("Xl", "Координаты левого пункта Xl (м):");
        add("Yl", "Координаты левого пункта Yl (м):");
        add("Xr", "Координаты правого пункта Xr (м):");
        add("Yr", "Координаты правого пункта Yr (м):");
        add("Hmp", "Высота метеопоста H (м):");
        add("Pressure", "Давление H (мм рт.ст.):");
        add("Temp", "Температура воздуха t (°C):");
        add("WindDirDeg", "Направление наземного ветра (град):");
        add("WindSpeed", "Скорость ветра (м/с):");
        add("WindDirDel", "Направление наземного ветра (дел. угл.):");
        add("BulletDrift", "Дальность сноса пули (м):");
        add("ZoneX", "Координата X (м):");
        add("ZoneY", "Координата Y (полная, с номером зоны, м):");
        add("Dist", "Расстояние между точками (м):");
        for (int i = 1; i <= 4; ++i)
            for (const char *sfx : {"_osn", "_sost"}) {
                const QString s = QString::fromLatin1(sfx);
                m.insert(QStringLiteral("Alpha%1").arg(i) + s, QStringLiteral("Угол %1 (дел. угл.):").arg(i));
                m.insert(QStringLiteral("Dist%1").arg(i) + s, QStringLiteral("Дальность %1 (м):").arg(i));
                m.insert(QStringLiteral("AlphaL%1").arg(i) + s, QStringLiteral("Левый угол %1 (дел. угл.):").arg(i));
                m.insert(QStringLiteral("AlphaR%1").arg(i) + s, QStringLiteral("Правый угол %1 (дел. угл.):").arg(i));
            }
        return m;
    }();
    return l;
}

QStringList ExpandPairs(const QString &pattern)
{
    // "@PAIRS:A,B:_sfx"
    const QStringList parts = pattern.split(QLatin1Char(':'));
    const QStringList names = parts.value(1).split(QLatin1Char(','));
    const QString sfx = parts.value(2);
    QStringList keys;
    for (int i = 1; i <= 4; ++i)
        for (const QString &n : names)
            keys << n + QString::number(i) + sfx;
    return keys;
}

} // namespace

TInputBuilder::TInputBuilder(QScrollArea *scrollBox, QList<QWidget *> &inputContainers, QList<QWidget *> &groups,
                             QList<QLabel *> &staticLabels, QList<QLineEdit *> &inputEdits,
                             QLineEdit *&nameEdit, QLabel *&nameLabel,
                             QLineEdit *&baseXEdit, QLineEdit *&baseYEdit, QLineEdit *&baseHEdit, QObject *parent)
    : QObject(parent), FScrollBox(scrollBox), FInputContainers(inputContainers), FGroups(groups),
      FStaticLabels(staticLabels), FInputEdits(inputEdits), FNameEdit(nameEdit), FNameLabel(nameLabel),
      FBaseXEdit(baseXEdit), FBaseYEdit(baseYEdit), FBaseHEdit(baseHEdit)
{
    if (!FScrollBox->widget()) {
        auto *w = new QWidget;
        auto *l = new QVBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 10);
        l->setSpacing(0);
        l->addStretch(1);
        FScrollBox->setWidget(w);
        FScrollBox->setWidgetResizable(true);
    }
}

TInputBuilder::~TInputBuilder()
{
    if (FScrollBox)   // the panel may already be gone when the window is destroyed
        ClearInputPanel();
}

QWidget *TInputBuilder::content() const { return FScrollBox->widget(); }
QVBoxLayout *TInputBuilder::rows() const { return static_cast<QVBoxLayout *>(content()->layout()); }

QList<QLineEdit *> TInputBuilder::CoordInputs() const
{
    QList<QLineEdit *> out;
    for (QLineEdit *e : FCoordInputs)
        if (e)
            out << e;
    return out;
}

QList<QLabel *> TInputBuilder::CoordLabels() const
{
    QList<QLabel *> out;
    for (QLabel *l : FCoordLabels)
        if (l)
            out << l;
    return out;
}

QString TInputBuilder::TagOf(const QObject *field)
{
    return field ? field->property(kTag).toString() : QString();
}

QString TInputBuilder::LabelFor(const QString &taskId, const QString &key)
{
    const bool is1R = taskId.startsWith(QStringLiteral("1R_"));
    const bool is3BP = taskId.startsWith(QStringLiteral("3БП"));
    if (key == QLatin1String("Alpha")) {
        if (taskId.startsWith(QStringLiteral("2TG_Polar")))
            return QStringLiteral("Дирекционный угол с привязываемой точки на исходную (дел. угл.):");
        if (taskId.startsWith(QStringLiteral("2TG_ShortBase")))
            return QStringLiteral("Дирекционный угол с привязываемой точки на исходный пункт (дел. угл.):");
        return QStringLiteral("Дирекционный угол α (дел. угл.):");
    }
    if (taskId == QLatin1String("1R_Conj")) {
        if (key == QLatin1String("Angle1"))
            return QStringLiteral("Угол с КНП1 (дел. угл.):");
        if (key == QLatin1String("Angle2"))
            return QStringLiteral("Угол с КНП2 (дел. угл.):");
    }
    if (taskId.startsWith(QStringLiteral("2TG_AngleDist"))) {
        if (key == QLatin1String("Dist1"))
            return QStringLiteral("Расстояние от привязываемой точки до пункта 1 (м):");
        if (key == QLatin1String("Dist2"))
            return QStringLiteral("Расстояние от привязываемой точки до пункта 2 (м):");
        if (key == QLatin1String("Angle"))
            return QStringLiteral("Горизонтальный угол между направлениями на пункты (дел. угл.):");
    }
    if (taskId.startsWith(QStringLiteral("2TG_Traverse"))) {
        static const QRegularExpression leg(QStringLiteral("^(Angle|Dist)([1-5])$"));
        const auto m = leg.match(key);
        if (m.hasMatch())
            return m.captured(1) == QLatin1String("Angle")
                       ? QStringLiteral("Дирекционный (горизонтальный) угол стороны %1 (дел. угл.):").arg(m.captured(2))
                       : QStringLiteral("Расстояние стороны %1 (м):").arg(m.captured(2));
    }
    if (key == QLatin1String("ChargeID_osn"))
        return is3BP ? QStringLiteral("Номер и партия (эталон):") : QStringLiteral("Номер и партия (известная):");
    if (key == QLatin1String("ChargeID_sost"))
        return is3BP ? QStringLiteral("Номер и партия (определяемое орудие):") : QStringLiteral("Номер и партия (состреливаемая):");
    if (key == QLatin1String("TempCharge_osn"))
        return is3BP ? QStringLiteral("Температура заряда (эталон) °C:") : QStringLiteral("Температура заряда (известная) °C:");
    if (key == QLatin1String("TempCharge_sost"))
        return is3BP ? QStringLiteral("Температура заряда (определяемое) °C:") : QStringLiteral("Температура заряда (состреливаемая) °C:");
    if (key == QLatin1String("WeightSign_osn"))
        return is3BP ? QStringLiteral("Весовые знаки (эталон):") : QStringLiteral("Весовые знаки (известная):");
    if (key == QLatin1String("WeightSign_sost"))
        return is3BP ? QStringLiteral("Весовые знаки (определяемое):") : QStringLiteral("Весовые знаки (состреливаемая):");
    Q_UNUSED(is1R);
    return CommonLabels().value(key);
}

bool TInputBuilder::IsNumericKey(const QString &key)
{
    static const QStringList text = {
        QStringLiteral("ProjectileType"), QStringLiteral("WeightSigns"), QStringLiteral("ChargeID"), QStringLiteral("Shots"),
        QStringLiteral("ChargeID_osn"), QStringLiteral("ChargeID_sost"), QStringLiteral("Charge"),
        QStringLiteral("WeightSign_osn"), QStringLiteral("WeightSign_sost")};
    return !text.contains(key);
}

QString TInputBuilder::NumericFilter(const QString &text)
{
    bool seenSep = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('-')) {
            if (i == 0)
                continue;
            return text.left(i);
        }
        if (c == QLatin1Char('.') || c == QLatin1Char(',')) {
            if (seenSep)
                return text.left(i);
            seenSep = true;
            continue;
        }
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            continue;
        return text.left(i);
    }
    return text;
}

void TInputBuilder::NumericEditChange(QLineEdit *edit)
{
    const QString filtered = NumericFilter(edit->text());
    if (filtered != edit->text())
        edit->setText(filtered);
}

void TInputBuilder::AttachNumericFilter(QLineEdit *edit)
{
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    connect(edit, &QLineEdit::textChanged, this, [this, edit] { NumericEditChange(edit); });
}

QWidget *TInputBuilder::NewRow(int height, int topMargin)
{
    auto *row = new QWidget(content());
    row->setFixedHeight(height + topMargin);
    rows()->insertWidget(rows()->count() - 1, row);   // before the closing stretch
    return row;
}

static QFont pixelFont(const QWidget *w, int px)
{
    QFont f = w->font();
    f.setPixelSize(px);
    return f;
}

void TInputBuilder::AddNameField()
{
    FNameRow = NewRow(30 + 10 + 44 + 10, 0);
    auto *l = new QVBoxLayout(FNameRow);
    l->setContentsMargins(20, 10, 20, 10);
    l->setSpacing(0);
    FNameLabel = new QLabel(QStringLiteral("Имя расчёта:"), FNameRow);
    FNameLabel->setFixedHeight(30);
    FNameLabel->setFont(pixelFont(FNameLabel, 14));
    FNameEdit = new QLineEdit(FNameRow);
    FNameEdit->setFixedHeight(44);
    FNameEdit->setPlaceholderText(QStringLiteral("Если пусто — будет «Расчёт N»"));
    FNameEdit->setProperty(kTag, QStringLiteral("CalcName"));
    FNameEdit->setObjectName(QStringLiteral("CalcName"));
    l->addWidget(FNameLabel);
    l->addWidget(FNameEdit);
}

void TInputBuilder::AddInfoLabel(const QString &text)
{
    auto *label = new QLabel(text, content());
    label->setWordWrap(true);
    // 50 high, taller when the wrapped text needs more lines (the long 2БП headings need four)
    label->setMinimumHeight(50 + 8);
    QSizePolicy grow(QSizePolicy::Preferred, QSizePolicy::Minimum);
    grow.setHeightForWidth(true);
    label->setSizePolicy(grow);
    label->setContentsMargins(20, 8, 20, 0);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setFont(pixelFont(label, 14));
    label->setStyleSheet(QStringLiteral("color: #808080;"));
    rows()->insertWidget(rows()->count() - 1, label);
    FStaticLabels.append(label);
}

void TInputBuilder::AddInputField(const QString &label, const QString &key, bool numeric)
{
    QWidget *row = NewRow(70, 8);
    // A label longer than the window wraps and the row grows, instead of widening the panel
    // past the window's edge and cutting the label and its field.
    row->setMinimumHeight(row->maximumHeight());
    row->setMaximumHeight(QWIDGETSIZE_MAX);
    row->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    auto *l = new QVBoxLayout(row);
    l->setContentsMargins(20, 8, 20, 0);
    l->setSpacing(4);
    auto *lbl = new QLabel(label, row);
    lbl->setMinimumHeight(24);
    lbl->setWordWrap(true);
    QSizePolicy grow(QSizePolicy::Preferred, QSizePolicy::Minimum);
    grow.setHeightForWidth(true);
    lbl->setSizePolicy(grow);
    lbl->setFont(pixelFont(lbl, 14));
    lbl->setToolTip(label);
    auto *edit = new QLineEdit(row);
    edit->setProperty(kTag, key);
    edit->setObjectName(key);
    edit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);   // fills the row: easy to hit
    if (numeric)
        AttachNumericFilter(edit);
    l->addWidget(lbl);
    l->addWidget(edit, 1);
    FInputContainers.append(row);
    FInputEdits.append(edit);
}

void TInputBuilder::AddDateTimeFields()
{
    QWidget *row = NewRow(80, 8);
    auto *l = new QVBoxLayout(row);
    l->setContentsMargins(20, 8, 20, 0);
    l->setSpacing(4);
    auto *lbl = new QLabel(QStringLiteral("Дата и время расчёта:"), row);
    lbl->setFixedHeight(24);
    lbl->setFont(pixelFont(lbl, 14));
    auto *line = new QHBoxLayout;
    line->setSpacing(6);
    const QDateTime now = QDateTime::currentDateTime();
    auto *date = new QLineEdit(now.toString(QStringLiteral("dd.MM.yyyy")), row);
    date->setFixedWidth(120);
    date->setProperty(kTag, QStringLiteral("CalcDate"));
    date->setObjectName(QStringLiteral("CalcDate"));
    auto *time = new QLineEdit(now.toString(QStringLiteral("HH:mm:ss")), row);
    time->setProperty(kTag, QStringLiteral("CalcTime"));
    time->setObjectName(QStringLiteral("CalcTime"));
    // both fields take the line's full height, like the other value fields
    date->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    time->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    line->addWidget(date);
    line->addWidget(time, 1);
    l->addWidget(lbl);
    l->addLayout(line, 1);
    FInputContainers.append(row);
    FInputEdits.append(date);
    FInputEdits.append(time);
}

void TInputBuilder::AddBasePointRow()
{
    QWidget *row = NewRow(80, 8);
    auto *inner = new QWidget(row);
    inner->setGeometry(20, 8, 330, 80);
    const QString labels[3] = {QStringLiteral("X0 (м):"), QStringLiteral("Y0 (м):"), QStringLiteral("h0 (м):")};
    const QString tags[3] = {QStringLiteral("BaseX"), QStringLiteral("BaseY"), QStringLiteral("BaseH")};
    QLineEdit *edits[3];
    for (int i = 0; i < 3; ++i) {
        auto *lbl = new QLabel(labels[i], inner);
        lbl->setGeometry(110 * i, 0, 80, 24);
        lbl->setFont(pixelFont(lbl, 14));
        edits[i] = new QLineEdit(inner);
        edits[i]->setGeometry(110 * i, 26, 100, 30);
        edits[i]->setProperty(kTag, tags[i]);
        edits[i]->setObjectName(tags[i]);
        AttachNumericFilter(edits[i]);
    }
    FBaseXEdit = edits[0];
    FBaseYEdit = edits[1];
    FBaseHEdit = edits[2];
    FInputContainers.append(row);
}

void TInputBuilder::AddTrenchGroup(int i)
{
    QWidget *row = NewRow(100, 8);
    row->setProperty(kTag, i);
    auto *inner = new QWidget(row);
    inner->setGeometry(20, 8, 300, 100);
    struct Col { const char *caption; int x; int w; const char *key; };
    static const Col cols[5] = {{"Д, м", 0, 50, "D"}, {"М, дел", 55, 50, "M"}, {"α, дел", 110, 50, "Alpha"},
                                {"Фронт, дел", 165, 60, "Front"}, {"Глуб, м", 230, 60, "Depth"}};
    for (const Col &c : cols) {
        auto *lbl = new QLabel(QString::fromUtf8(c.caption), inner);
        lbl->setGeometry(c.x, 0, c.w, 20);
        lbl->setFont(pixelFont(lbl, 9));
        auto *edit = new QLineEdit(inner);
        edit->setGeometry(c.x, 22, c.w, 30);
        const QString key = QStringLiteral("G%1_").arg(i) + QString::fromLatin1(c.key);
        edit->setProperty(kTag, key);
        edit->setObjectName(key);
        if (qstrcmp(c.key, "Depth") == 0) {
            edit->setEnabled(false);
            edit->setReadOnly(true);
            edit->setStyleSheet(QStringLiteral("color: #808080;"));
        } else {
            AttachNumericFilter(edit);
        }
        FInputEdits.append(edit);
    }
    FGroups.append(row);
}

QComboBox *TInputBuilder::AddSelectorRow(const QString &label, const QString &tag)
{
    QWidget *row = NewRow(70, 8);
    auto *l = new QVBoxLayout(row);
    l->setContentsMargins(20, 8, 20, 0);
    l->setSpacing(4);
    auto *lbl = new QLabel(label, row);
    lbl->setFixedHeight(24);
    lbl->setFont(pixelFont(lbl, 14));
    auto *combo = new QComboBox(row);
    combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    combo->setProperty(kTag, tag);
    combo->setObjectName(tag);
    l->addWidget(lbl);
    l->addWidget(combo, 1);
    FInputContainers.append(row);
    return combo;
}

void TInputBuilder::AddCoordTransformBlock()
{
    AddInfoLabel(QStringLiteral("Преобразование координат между различными системами"));
    FCoordInputLayout = NewRow(150, 8);
    FCoordInputLayout->setObjectName(QStringLiteral("CoordInputLayout"));
    FInputContainers.append(FCoordInputLayout);

    const QStringList systems = {QStringLiteral("WGS84"), QStringLiteral("СК-42")};
    FSourceCombo = AddSelectorRow(QStringLiteral("Исходная система координат:"), QStringLiteral("SourceSystem"));
    FSourceCombo->addItems(systems);
    FSourceCombo->setCurrentIndex(0);
    FSourceFormatCombo = AddSelectorRow(QStringLiteral("Формат исходных координат:"), QStringLiteral("SourceFormat"));
    FTargetCombo = AddSelectorRow(QStringLiteral("Целевая система координат:"), QStringLiteral("TargetSystem"));
    FTargetCombo->addItems(systems);
    FTargetCombo->setCurrentIndex(1);
    FTargetFormatCombo = AddSelectorRow(QStringLiteral("Формат целевых координат:"), QStringLiteral("TargetFormat"));
    connect(FSourceCombo, &QComboBox::currentIndexChanged, this, &TInputBuilder::SourceSystemChange);
    connect(FSourceFormatCombo, &QComboBox::currentIndexChanged, this, &TInputBuilder::SourceFormatChange);
    connect(FTargetCombo, &QComboBox::currentIndexChanged, this, &TInputBuilder::TargetSystemChange);
    FillSourceFormats();
    FillTargetFormats();
}

static QStringList FormatsOf(const QString &system)
{
    if (system == QLatin1String("WGS84"))
        return {QStringLiteral("Градусы (десятичные)"), QStringLiteral("Градусы-минуты-секунды"), QStringLiteral("Радианы")};
    return {QStringLiteral("Метры")};
}

void TInputBuilder::FillSourceFormats()
{
    if (!FSourceCombo || !FSourceFormatCombo)
        return;
    {
        const QSignalBlocker block(FSourceFormatCombo);
        FSourceFormatCombo->clear();
        FSourceFormatCombo->addItems(FormatsOf(FSourceCombo->currentText()));
        FSourceFormatCombo->setCurrentIndex(0);
    }
    RebuildCoordInputs();
}

void TInputBuilder::FillTargetFormats()
{
    if (!FTargetCombo || !FTargetFormatCombo)
        return;
    FTargetFormatCombo->clear();
    FTargetFormatCombo->addItems(FormatsOf(FTargetCombo->currentText()));
    FTargetFormatCombo->setCurrentIndex(0);
}

void TInputBuilder::RebuildCoordInputs()
{
    if (!FSourceCombo || !FSourceFormatCombo || !FCoordInputLayout)
        return;
    for (int i = 0; i < 3; ++i) {
        delete FCoordLabels[i];
        delete FCoordInputs[i];
        FCoordLabels[i] = nullptr;
        FCoordInputs[i] = nullptr;
    }
    const QString sys = FSourceCombo->currentText();
    const QString fmt = FSourceFormatCombo->currentText();
    QStringList labels;
    if (sys == QLatin1String("WGS84")) {
        if (fmt == QStringLiteral("Градусы (десятичные)"))
            labels = {QStringLiteral("Широта (°)"), QStringLiteral("Долгота (°)"), QStringLiteral("Высота (м)")};
        else if (fmt == QStringLiteral("Градусы-минуты-секунды"))
            labels = {QStringLiteral("Широта (DMS)"), QStringLiteral("Долгота (DMS)"), QStringLiteral("Высота (м)")};
        else
            labels = {QStringLiteral("Широта (рад)"), QStringLiteral("Долгота (рад)"), QStringLiteral("Высота (м)")};
    } else {
        labels = {QStringLiteral("X (м)"), QStringLiteral("Y (м)"), QStringLiteral("Z (м)")};
    }
    for (int i = 0; i < 3; ++i) {
        auto *lbl = new QLabel(labels[i], FCoordInputLayout);
        lbl->setGeometry(20, 8 + 50 * i, 150, 24);
        lbl->setFont(pixelFont(lbl, 14));
        auto *edit = new QLineEdit(FCoordInputLayout);
        edit->setGeometry(20 + 160, 8 + 50 * i + 24, 150, 30);
        const QString tag = QStringLiteral("Coord%1").arg(i);
        edit->setProperty(kTag, tag);
        edit->setObjectName(tag);
        // DMS text carries degree, minute and second marks and hemisphere letters, which the
        // numeric filter would cut; it keeps the filter for plain numbers only.
        if (!(sys == QLatin1String("WGS84") && fmt == QStringLiteral("Градусы-минуты-секунды") && i < 2))
            AttachNumericFilter(edit);
        lbl->show();
        edit->show();
        FCoordLabels[i] = lbl;
        FCoordInputs[i] = edit;
    }
    FCoordInputLayout->setFixedHeight(50 * 3 + 10 + 8);
}

void TInputBuilder::SourceSystemChange() { FillSourceFormats(); }
void TInputBuilder::SourceFormatChange() { RebuildCoordInputs(); }
void TInputBuilder::TargetSystemChange() { FillTargetFormats(); }

void TInputBuilder::ClearGroups()
{
    qDeleteAll(FGroups);
    FGroups.clear();
}

void TInputBuilder::ClearInputPanel()
{
    qDeleteAll(FInputContainers);
    FInputContainers.clear();
    qDeleteAll(FStaticLabels);
    FStaticLabels.clear();
    ClearGroups();
    delete FNameRow;
    FNameRow = nullptr;
    FNameEdit = nullptr;
    FNameLabel = nullptr;
    FBaseXEdit = FBaseYEdit = FBaseHEdit = nullptr;
    FSourceCombo = FSourceFormatCombo = FTargetCombo = FTargetFormatCombo = nullptr;
    FCoordInputLayout = nullptr;
    for (int i = 0; i < 3; ++i) {
        FCoordInputs[i] = nullptr;   // freed with the coordinate area
        FCoordLabels[i] = nullptr;
    }
    FInputEdits.clear();
}

void TInputBuilder::CreateInputFieldsForTask(const QString &taskId, int maxGroups)
{
    ClearInputPanel();
    FTaskID = taskId;
    QWidget *panel = content();
    panel->setUpdatesEnabled(false);
    struct Resume {
        QWidget *w;
        ~Resume() { w->setUpdatesEnabled(true); }
    } resume{panel};

    AddNameField();
    const QStringList seq = Sequences().value(taskId);
    for (const QString &item : seq) {
        if (item.startsWith(QStringLiteral("I:"))) {
            AddInfoLabel(item.mid(2));
        } else if (item == QLatin1String("@DT")) {
            AddDateTimeFields();
        } else if (item == QLatin1String("@BASE")) {
            AddBasePointRow();
        } else if (item == QLatin1String("@GROUPS")) {
            for (int g = 1; g <= maxGroups; ++g)
                AddTrenchGroup(g);
        } else if (item == QLatin1String("@COORD")) {
            AddCoordTransformBlock();
        } else if (item.startsWith(QStringLiteral("@PAIRS:"))) {
            for (const QString &key : ExpandPairs(item))
                AddInputField(LabelFor(taskId, key), key, true);
        } else {
            AddInputField(LabelFor(taskId, item), item, IsNumericKey(item));
        }
    }
}
