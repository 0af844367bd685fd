/*
 * Holds the calculation window's task table, built once on first use from literal rows and
 * captions. BuildCatalogue first assembles row lists and caption overrides that several tasks
 * share. It then appends every entry in tree order through small helpers that fill a TTaskEntry
 * according to its kind. TaskCatalogue keeps the result in a function-local static. FindTask
 * indexes that list by id, and TaskFieldLabel looks up a caption in the task's own overrides
 * before CommonLabels. ExpandPairs turns a "@PAIRS" row into the field keys that CommonLabels also
 * generates captions for, so panels and captions agree on names.
 */
#include "TaskCatalogue.h"

namespace {

// The literals in this file hold Cyrillic text, so each one goes through UTF-8 decoding before it
// reaches a QString.
QString U(const char *s) { return QString::fromUtf8(s); }

// Row fragments that several panels share.
const char *const kInfoOpData = "I:Дополнительные данные для определения ОП:";

// Keeps the given order. Information rows ("I:") and placeholders ("@…") pass through as plain
// text for the panel to interpret.
QStringList Rows(std::initializer_list<const char *> items)
{
    QStringList l;
    for (const char *s : items)
        l << U(s);
    return l;
}

// QHash::insert replaces, so when a key is repeated the later caption wins.
QHash<QString, QString> Labels(std::initializer_list<std::pair<const char *, const char *>> items)
{
    QHash<QString, QString> h;
    for (const auto &[key, caption] : items)
        h.insert(U(key), U(caption));
    return h;
}

QList<TTaskEntry> BuildCatalogue()
{
    // ---- shared rows
    const QStringList opTail = Rows({kInfoOpData, "AlphaPan", "DistPan", "MainDir", "NavX", "NavY"});
    const QStringList opTailGun = Rows({kInfoOpData, "AngleGun", "DistGun", "MainDir", "NavX", "NavY"});
    // Interleaved leg by leg: Angle1, Dist1, …, Angle5, Dist5, ten rows in all.
    QStringList traverseLegs;
    for (int i = 1; i <= 5; ++i)
        traverseLegs << QStringLiteral("Angle%1").arg(i) << QStringLiteral("Dist%1").arg(i);
    const QStringList oriented = Rows({"X1", "Y1", "Alpha1", "X2", "Y2", "Alpha2"});
    const QStringList angles = Rows({"X1", "Y1", "X2", "Y2", "X3", "Y3", "Angle12", "Angle13"});
    const QStringList angleDist = Rows({"X1", "Y1", "X2", "Y2", "Dist1", "Dist2", "Angle"});
    const QStringList xyDir = Rows({"X0", "Y0", "Dir0"});
    const QStringList polar = Rows({"X0", "Y0", "Alpha", "Dist"});
    // The information line sits between Alpha and the base fields, so the panel shows it just
    // above them.
    const QStringList shortBase =
        Rows({"X0", "Y0", "Alpha", "I:Угол между направлениями на привязываемую точку и на другой конец базы равен 15-00",
              "BaseLen", "BaseAngle"});
    const QStringList knp = Rows({"Xknp", "Yknp", "Hknp"});
    const QStringList batchCommon = Rows({"ProjectileType", "ChargeID_osn", "ChargeID_sost"});
    const QStringList batchTail = Rows({"DeltaXv0", "Charge", "AimRange", "Elevation", "TempCharge_osn",
                                        "TempCharge_sost", "WeightSign_osn", "WeightSign_sost"});
    const QStringList knpOp = Rows({"Xknp", "Yknp", "Xop", "Yop"});
    const QStringList lrOp = Rows({"Xl", "Yl", "Xr", "Yr", "Xop", "Yop"});
    const QStringList meteo = Rows({"@DT", "Hmp", "Pressure", "Temp"});
    // "@BASE" and "@GROUPS" are placeholders that the panel expands. The number of trench groups
    // comes from each entry's groups value.
    const QStringList trenches = Rows({"I:Введите параметры исходной точки (ОП):", "@BASE",
                                       "I:Траншеи (Д, м; М, дел; α, дел; фронт, дел):", "@GROUPS"});

    // ---- captions that differ from the common ones
    const auto polarLabels = Labels({{"Alpha", "Дирекционный угол с привязываемой точки на исходную (дел. угл.):"}});
    const auto shortBaseLabels =
        Labels({{"Alpha", "Дирекционный угол с привязываемой точки на исходный пункт (дел. угл.):"}});
    const auto angleDistLabels =
        Labels({{"Dist1", "Расстояние от привязываемой точки до пункта 1 (м):"},
                {"Dist2", "Расстояние от привязываемой точки до пункта 2 (м):"},
                {"Angle", "Горизонтальный угол между направлениями на пункты (дел. угл.):"}});
    // Built with the same key pattern as traverseLegs, so each of the ten rows gets its own
    // wording.
    QHash<QString, QString> traverseLabels;
    for (int i = 1; i <= 5; ++i) {
        traverseLabels.insert(QStringLiteral("Angle%1").arg(i),
                              QStringLiteral("Дирекционный (горизонтальный) угол стороны %1 (дел. угл.):").arg(i));
        traverseLabels.insert(QStringLiteral("Dist%1").arg(i), QStringLiteral("Расстояние стороны %1 (м):").arg(i));
    }
    // the gun compared with the reference gun, where the batch tasks speak of two batches
    const auto gunLabels = Labels({{"ChargeID_osn", "Номер и партия (эталон):"},
                                   {"ChargeID_sost", "Номер и партия (определяемое орудие):"},
                                   {"TempCharge_osn", "Температура заряда (эталон) °C:"},
                                   {"TempCharge_sost", "Температура заряда (определяемое) °C:"},
                                   {"WeightSign_osn", "Весовые знаки (эталон):"},
                                   {"WeightSign_sost", "Весовые знаки (определяемое):"}});

    // Entries are appended in the order the tree reads them, so every group must be added before
    // anything naming it as parent.
    QList<TTaskEntry> t;
    // The returned reference points into t and may be invalidated by the next emplace_back.
    // Callers finish with it before adding another entry.
    const auto add = [&t](const char *id, const char *caption, const char *parent, TTaskKind kind,
                          const char *text) -> TTaskEntry & {
        TTaskEntry &e = t.emplace_back();
        e.id = U(id);
        e.caption = U(caption);
        e.parent = U(parent);
        e.kind = kind;
        e.text = U(text);
        return e;
    };
    // Groups carry no routine, no rows and an empty text.
    const auto group = [&add](const char *key, const char *caption, const char *parent) {
        add(key, caption, parent, tkGroup, "");
    };
    const auto info = [&add](const char *id, const char *caption, const char *parent, const char *text) {
        add(id, caption, parent, tkInformation, text);
    };
    // Labels default to none and groups to 0. Only the trench tasks pass a group count.
    const auto calc = [&add](const char *id, const char *caption, const char *parent, TTaskRoutine routine,
                             const char *text, const QStringList &rows, const QHash<QString, QString> &labels = {},
                             int groups = 0) {
        TTaskEntry &e = add(id, caption, parent, tkCalculation, text);
        e.routine = routine;
        e.rows = rows;
        e.labels = labels;
        e.groups = groups;
    };
    // Service entries get rows but no routine; their answers are computed by the window itself.
    const auto service = [&add](const char *id, const char *caption, const char *parent, const char *text,
                                const QStringList &rows) {
        add(id, caption, parent, tkService, text).rows = rows;
    };

    // An empty parent puts the group at the top of the tree.
    group("#prep", "Задачи по подготовке к управлению огнём", "");
    group("#recon", "Разведка", "#prep");
    // Keys and ids are matched as exact strings. Several here, such as "#1Р" and "2Р_3", use
    // Cyrillic letters while their text names ("1R_Range", "2R_Trench") use Latin ones.
    group("#1Р", "1Р – Разведка неподвижных целей", "#recon");
    // The knp rows follow the measured values, so the observation post coordinates come last on
    // the panel.
    calc("1R_Range", "   – Дальномер", "#1Р", CalcRangefinder, "1R_Range", Rows({"D", "M", "Alpha"}) + knp);
    calc("1R_Conj", "   – Сопряжённое наблюдение", "#1Р", CalcConjugate, "1R_Conj",
         Rows({"Angle1", "M1", "Angle2", "M2", "Xknp1", "Yknp1", "Hknp1", "Xknp2", "Yknp2", "Hknp2"}),
         Labels({{"Angle1", "Угол с КНП1 (дел. угл.):"}, {"Angle2", "Угол с КНП2 (дел. угл.):"}}));
    calc("1R_Stop", "   – Секундомер", "#1Р", CalcStopwatch, "1R_Stop",
         Rows({"TimeSec", "SoundSpeed", "M", "Alpha"}) + knp);
    group("#2Р", "2Р – Расчёт прямоугольных координат и размеров", "#recon");
    // The three trench entries share rows, routine and reference text and differ only in their
    // group count: 3, 4 or 5.
    calc("2Р_3", "   – Траншея (3 пары)", "#2Р", CalcTrenches, "2R_Trench", trenches, {}, 3);
    calc("2Р_4", "   – Траншея (4 пары)", "#2Р", CalcTrenches, "2R_Trench", trenches, {}, 4);
    calc("2Р_5", "   – Траншея (5 пар)", "#2Р", CalcTrenches, "2R_Trench", trenches, {}, 5);
    info("3Р", "3Р – Разведка движущихся целей (оптическая разведка)", "#recon", "3R");
    info("4Р", "4Р – Разведка движущихся целей (радиолокационная разведка)", "#recon", "4R");

    group("#topo", "Топогеодезическая подготовка", "#prep");
    info("1ТГ", "1ТГ – Топогеодезическая привязка элементов боевого порядка", "#topo", "1TG");
    group("#2ТГ", "2ТГ – Обработка результатов полевых измерений", "#topo");
    calc("2TG_Oriented", "   – Обратная засечка (ориентированный прибор)", "#2ТГ", CalcResectionOriented,
         "2TG_Oriented", Rows({"I:Обратная засечка с использованием ориентированного прибора"}) + oriented);
    // Each "_OP" variant repeats its base task's rows and appends an OP tail, so one panel takes
    // both the resection and the firing-position data.
    calc("2TG_Oriented_OP", "      – Определение координат ОП", "#2ТГ", CalcResectionOrientedOP, "2TG_Oriented_OP",
         Rows({"I:Определение координат ОП по обратной засечке (ориентированный прибор)"}) + oriented + opTail);
    calc("2TG_Angles", "   – Обратная засечка (по измеренным углам)", "#2ТГ", CalcResectionAngles, "2TG_Angles",
         Rows({"I:Обратная засечка по измеренным углам"}) + angles);
    calc("2TG_Angles_OP", "      – Определение координат ОП", "#2ТГ", CalcResectionAnglesOP, "2TG_Angles_OP",
         Rows({"I:Определение координат ОП по обратной засечке по углам"}) + angles + opTailGun);
    calc("2TG_AngleDist", "   – Обратная засечка (угол и расстояния)", "#2ТГ", CalcResectionAngleDist,
         "2TG_AngleDist", Rows({"I:Обратная засечка по измеренному углу и расстояниям"}) + angleDist,
         angleDistLabels);
    calc("2TG_AngleDist_OP", "      – Определение координат ОП", "#2ТГ", CalcResectionAngleDistOP,
         "2TG_AngleDist_OP",
         Rows({"I:Определение координат ОП по засечке по углу и расстояниям"}) + angleDist + opTailGun,
         angleDistLabels);
    // Five legs follow the starting point and its reference direction.
    calc("2TG_Traverse", "   – Висячий ход (5 сторон)", "#2ТГ", CalcTraverse, "2TG_Traverse",
         Rows({"I:Висячий ход с пятью сторонами"}) + xyDir + traverseLegs, traverseLabels);
    // This OP tail carries only MainDir and the aiming point; the traverse itself ends at the
    // point being located.
    calc("2TG_Traverse_OP", "      – Определение координат ОП", "#2ТГ", CalcTraverseOP, "2TG_Traverse_OP",
         Rows({"I:Определение координат ОП по висячему ходу"}) + xyDir + traverseLegs +
             Rows({kInfoOpData, "MainDir", "NavX", "NavY"}),
         traverseLabels);
    calc("2TG_Polar", "   – Полярный способ", "#2ТГ", CalcPolar, "2TG_Polar",
         Rows({"I:Полярный способ"}) + polar, polarLabels);
    calc("2TG_Polar_OP", "      – Определение координат ОП", "#2ТГ", CalcPolarOP, "2TG_Polar_OP",
         Rows({"I:Определение координат ОП полярным способом"}) + polar + opTail, polarLabels);
    calc("2TG_ShortBase", "   – Полярный способ (короткая база)", "#2ТГ", CalcShortBase, "2TG_ShortBase",
         Rows({"I:Полярный способ с определением дальности по короткой базе"}) + shortBase, shortBaseLabels);
    calc("2TG_ShortBase_OP", "      – Определение координат ОП", "#2ТГ", CalcShortBaseOP, "2TG_ShortBase_OP",
         Rows({"I:Определение координат ОП полярным способом по короткой базе"}) + shortBase + opTail,
         shortBaseLabels);
    info("3ТГ", "3ТГ – Определение дирекционных углов ориентирных направлений", "#topo", "3TG");

    group("#ball", "Баллистическая подготовка", "#prep");
    // The only single-entry ballistic task; its shots are entered as one comma-separated field
    // rather than as pairs.
    calc("1БП", "1БП – Расчёт суммарного отклонения начальной скорости снарядов", "#ball", CalcVelocityDeviation,
         "1BP",
         Rows({"I:Задача 1БП: Расчёт суммарного отклонения начальной скорости снарядов", "V_izn", "ProjectileType",
               "WeightSigns", "ChargeID", "ChargeTemp", "Elevation", "Shots"}));
    group("#2БП", "2БП – Расчёт суммарного отклонения по результатам сострела партий", "#ball");
    // Each "@PAIRS" row expands to eight keys, such as Alpha1_osn, Dist1_osn … Alpha4_osn,
    // Dist4_osn. Their captions come from the loop at the end of CommonLabels.
    calc("2БП_ДАК", "   – ДАК (дальномерный способ)", "#2БП", CalcBatchRange, "2BP_DAK",
         Rows({"I:Задача 2БП (ДАК): Расчёт суммарного отклонения начальной скорости по результатам сострела партий "
               "(дальномерный способ)"}) +
             knpOp + batchCommon + Rows({"DeltaV_osn"}) + batchTail +
             Rows({"I:Основная партия (известная): результаты засечки разрывов", "@PAIRS:Alpha,Dist:_osn",
                   "I:Состреливаемая партия: результаты засечки разрывов", "@PAIRS:Alpha,Dist:_sost"}));
    // This uses lrOp and angle pairs from left and right points in place of range and distance
    // pairs. DeltaV_osn is entered as the known batch deviation.
    calc("2БП_СН", "   – СН (сопряжённое наблюдение)", "#2БП", CalcBatchConj, "2BP_SN",
         Rows({"I:Задача 2БП (СН): Расчёт суммарного отклонения начальной скорости по результатам сострела партий "
               "(сопряжённое наблюдение)"}) +
             lrOp + batchCommon + Rows({"DeltaV_osn"}) + batchTail +
             Rows({"I:Основная партия (известная): углы с левого и правого пунктов (4 пары)",
                   "@PAIRS:AlphaL,AlphaR:_osn",
                   "I:Состреливаемая партия: углы с левого и правого пунктов (4 пары)",
                   "@PAIRS:AlphaL,AlphaR:_sost"}));
    group("#3БП", "3БП – Расчёт разнобоя орудия", "#ball");
    // The 3БП tasks drop DeltaV_osn and use gunLabels so the same _osn/_sost keys read as
    // reference gun and tested gun.
    calc("3БП_ДАК", "   – ДАК (дальномерный способ)", "#3БП", CalcGunSpreadRange, "3BP_DAK",
         Rows({"I:Задача 3БП (ДАК): Расчёт разнобоя орудия по дальномерному способу"}) + knpOp + batchCommon +
             batchTail +
             Rows({"I:Основное орудие (эталон): результаты засечки разрывов", "@PAIRS:Alpha,Dist:_osn",
                   "I:Определяемое орудие: результаты засечки разрывов", "@PAIRS:Alpha,Dist:_sost"}),
         gunLabels);
    calc("3БП_СН", "   – СН (сопряжённое наблюдение)", "#3БП", CalcGunSpreadConj, "3BP_SN",
         Rows({"I:Задача 3БП (СН): Расчёт разнобоя орудия по способу сопряжённого наблюдения"}) + lrOp +
             batchCommon + batchTail +
             Rows({"I:Основное орудие (эталон): углы с левого и правого пунктов (4 пары)", "@PAIRS:AlphaL,AlphaR:_osn",
                   "I:Определяемое орудие: углы с левого и правого пунктов (4 пары)", "@PAIRS:AlphaL,AlphaR:_sost"}),
         gunLabels);

    group("#met", "Метеорологическая подготовка", "#prep");
    info("1МП", "1МП – Развертывание метеорологического поста", "#met", "1MP");
    // The 2МП and both 3МП panels share the meteo rows and differ in the wind rows. The rifle
    // variant takes its direction in mils together with a bullet drift distance.
    calc("2МП", "2МП – Снятие отсчётов и составление бюллетеня «Метеосредний»", "#met", CalcMeteoBulletin, "2MP",
         Rows({"I:Задача 2МП: Снятие отсчётов и составление бюллетеня «Метеосредний»"}) + meteo +
             Rows({"WindDirDeg", "WindSpeed"}));
    group("#3МП", "3МП – Составление приближенного бюллетеня «Метеосредний»", "#met");
    // An empty text name selects the default reference text.
    calc("3МП_ДМК", "   – ДМК ", "#3МП", CalcMeteoBulletinDMK, "",
         Rows({"I:Задача 3МП (ДМК): Составление приближенного бюллетеня по данным ветрового ружья"}) + meteo +
             Rows({"WindDirDeg", "WindSpeed"}));
    calc("3МП_ВР", "   – ВР ", "#3МП", CalcMeteoBulletinRifle, "",
         Rows({"I:Задача 3МП (ВР): Составление приближенного бюллетеня по данным винтовочного прибора"}) + meteo +
             Rows({"WindDirDel", "BulletDrift"}));
    info("4МП", "4МП – Свертывание метеорологического поста", "#met", "4MP");
    info("5МП", "5МП – Комплексное зондирование атмосферы", "#met", "5MP");

    group("#ou", "Определение установок для стрельбы", "#prep");
    info("1ОУ", "1ОУ – Создание фиктивного (пристрелка действительного) репера", "#ou", "1OU");
    info("2ОУ", "2ОУ – Расчёт пристрелянных поправок по результатам создания репера", "#ou", "2OU");
    info("3ОУ", "3ОУ – Расчёт поправок на отклонения условий стрельбы от табличных", "#ou", "3OU");
    info("OS", "ОС – Обслуживание стрельбы артиллерии с использованием РЛС", "#prep", "OS");

    group("#fire", "Огневые задачи", "");
    info("1", "1 – Поражение неподвижных целей прямой наводкой из орудия", "#fire", "fire_1");
    info("1м", "1м – Поражение неподвижных целей полупрямой наводкой из миномета", "#fire", "fire_1m");
    info("1Пт", "1Пт – Поражение неподвижных целей на тренажере ПТУР", "#fire", "fire_1Pt");
    info("1Пб", "1Пб – Поражение неподвижных целей из установки ПТУР", "#fire", "fire_1Pb");
    info("2", "2 – Поражение движущихся целей прямой наводкой из орудия", "#fire", "fire_2");
    info("2Пт", "2Пт – Поражение движущихся целей на тренажере ПТУР", "#fire", "fire_2Pt");
    info("2Пб", "2Пб – Поражение движущихся целей из установки ПТУР", "#fire", "fire_2Pb");
    info("3", "3 – Поражение неподвижных наблюдаемых целей с закрытых ОП", "#fire", "fire_3");
    info("3Вт", "3Вт – Поражение неподвижных целей управляемыми снарядами 3ОФ39", "#fire", "fire_3Vt");
    info("4", "4 – Поражение неподвижных ненаблюдаемых целей с закрытых ОП", "#fire", "fire_4");
    info("5", "5 – Поражение движущихся целей с закрытых ОП", "#fire", "fire_5");
    info("5Вт", "5Вт – Поражение движущихся целей управляемыми снарядами 3ОФ39", "#fire", "fire_5Vt");
    info("6", "6 – Ослепление, освещение, задымление целей, распространение агитматериалов", "#fire", "fire_6");

    group("#service", "Сервисные задачи", "");
    group("#coords", "1 – Пересчёт координат", "#service");
    service("ZoneConvert", "   – Перевод в соседнюю зону", "#coords", "ZoneConvert",
            Rows({"I:Перевод прямоугольных координат СК-42 в соседние зоны", "ZoneX", "ZoneY"}));
    // The whole conversion panel comes from the "@COORD" placeholder.
    service("CoordTransform", "   – Преобразование координат", "#coords", "CoordTransform", Rows({"@COORD"}));
    group("#orvek", "2 – Расчёты ОРВЕК", "#service");
    info("Orvek_Stub", "   – Задача ОРВЕК (в разработке)", "#orvek", "Orvek_Stub");
    return t;
}

// Captions of the value fields wherever a task does not word them its own way.
const QHash<QString, QString> &CommonLabels()
{
    // Built on the first call only; later calls return the same hash.
    static const QHash<QString, QString> labels = [] {
        QHash<QString, QString> m = Labels({
            {"D", "Дальность до цели Д (м):"},
            {"M", "Угол места М (дел. угл.):"},
            {"Alpha", "Дирекционный угол α (дел. угл.):"},
            {"Xknp", "Координаты КНП X (м):"},
            {"Yknp", "Координаты КНП Y (м):"},
            {"Hknp", "Высота КНП h (м):"},
            {"M1", "Угол места с КНП1 (дел. угл.):"},
            {"M2", "Угол места с КНП2 (дел. угл.):"},
            {"Xknp1", "Координаты КНП1 X1 (м):"},
            {"Yknp1", "Координаты КНП1 Y1 (м):"},
            {"Hknp1", "Высота КНП1 h1 (м):"},
            {"Xknp2", "Координаты КНП2 X2 (м):"},
            {"Yknp2", "Координаты КНП2 Y2 (м):"},
            {"Hknp2", "Высота КНП2 h2 (м):"},
            {"TimeSec", "Время t (сек):"},
            {"SoundSpeed", "Скорость звука V (м/с):"},
            {"X1", "Координата X исходного пункта 1 (м):"},
            {"Y1", "Координата Y исходного пункта 1 (м):"},
            {"X2", "Координата X исходного пункта 2 (м):"},
            {"Y2", "Координата Y исходного пункта 2 (м):"},
            {"X3", "Координата X исходного пункта 3 (м):"},
            {"Y3", "Координата Y исходного пункта 3 (м):"},
            {"Alpha1", "Дирекционный угол с привязываемой точки на пункт 1 (дел. угл.):"},
            {"Alpha2", "Дирекционный угол с привязываемой точки на пункт 2 (дел. угл.):"},
            {"AlphaPan", "Дирекционный угол с привязываемой точки на панораму орудия (дел. угл.):"},
            {"DistPan", "Расстояние от привязываемой точки до панорамы (м):"},
            {"MainDir", "Дирекционный угол основного направления стрельбы (дел. угл.):"},
            {"NavX", "Координата X точки наводки (м):"},
            {"NavY", "Координата Y точки наводки (м):"},
            {"Angle12", "Горизонтальный угол между направлениями 1-2 (дел. угл.):"},
            {"Angle13", "Горизонтальный угол между направлениями 1-3 (дел. угл.):"},
            {"AngleGun", "Горизонтальный угол между направлением на пункт 1 и на панораму (дел. угл.):"},
            {"DistGun", "Расстояние от привязываемой точки до панорамы (м):"},
            {"X0", "Координата X исходного пункта (м):"},
            {"Y0", "Координата Y исходного пункта (м):"},
            {"Dir0", "Дирекционный угол ориентирного направления (дел. угл.):"},
            {"BaseLen", "Длина короткой базы (м, кратна 10):"},
            {"BaseAngle", "Горизонтальный угол с другого конца базы (дел. угл.):"},
            {"V_izn", "Отклонение из-за износа ствола ΔVизн (%):"},
            {"ProjectileType", "Вид отстреливаемого снаряда:"},
            {"WeightSigns", "Весовые знаки снарядов:"},
            {"ChargeID", "Номер и партия заряда:"},
            {"ChargeTemp", "Температура зарядов (°C):"},
            {"Elevation", "Угол возвышения орудия (дел. угл.):"},
            {"Shots", "Отсчёты выстрелов (через запятую, %):"},
            {"Xop", "Координаты ОП X (м):"},
            {"Yop", "Координаты ОП Y (м):"},
            {"DeltaV_osn", "Известное отклонение ΔV0 осн (%):"},
            {"DeltaXv0", "Поправка ΔXv0 (м):"},
            {"Charge", "Номер заряда (1..7, д):"},
            {"AimRange", "Прицел (дальность, м):"},
            {"Xl", "Координаты левого пункта Xl (м):"},
            {"Yl", "Координаты левого пункта Yl (м):"},
            {"Xr", "Координаты правого пункта Xr (м):"},
            {"Yr", "Координаты правого пункта Yr (м):"},
            {"Hmp", "Высота метеопоста H (м):"},
            {"Pressure", "Давление H (мм рт.ст.):"},
            {"Temp", "Температура воздуха t (°C):"},
            {"WindDirDeg", "Направление наземного ветра (град):"},
            {"WindSpeed", "Скорость ветра (м/с):"},
            {"WindDirDel", "Направление наземного ветра (дел. угл.):"},
            {"BulletDrift", "Дальность сноса пули (м):"},
            {"ZoneX", "Координата X (м):"},
            {"ZoneY", "Координата Y (полная, с номером зоны, м):"},
            {"Dist", "Расстояние между точками (м):"},
            {"ChargeID_osn", "Номер и партия (известная):"},
            {"ChargeID_sost", "Номер и партия (состреливаемая):"},
            {"TempCharge_osn", "Температура заряда (известная) °C:"},
            {"TempCharge_sost", "Температура заряда (состреливаемая) °C:"},
            {"WeightSign_osn", "Весовые знаки (известная):"},
            {"WeightSign_sost", "Весовые знаки (состреливаемая):"},
        });
        // Adds captions for every key a "@PAIRS" row can expand to. For example, i = 2 with
        // "_sost" adds "Alpha2_sost" as "Угол 2 (дел. угл.):". The _osn and _sost keys get the
        // same wording.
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
    return labels;
}

} // namespace

const QList<TTaskEntry> &TaskCatalogue()
{
    // Built on the first call. The list is const from then on, so references and pointers into it
    // stay valid for the rest of the program.
    static const QList<TTaskEntry> entries = BuildCatalogue();
    return entries;
}

const TTaskEntry *FindTask(const QString &id)
{
    // Built once, after the catalogue. If an id were repeated, insert would map it to the last
    // entry with that id.
    static const QHash<QString, qsizetype> index = [] {
        QHash<QString, qsizetype> h;
        for (qsizetype i = 0; i < TaskCatalogue().size(); ++i)
            h.insert(TaskCatalogue()[i].id, i);
        return h;
    }();
    const auto it = index.constFind(id);
    // Returns a pointer into the static catalogue, never to a copy.
    return it == index.constEnd() ? nullptr : &TaskCatalogue()[it.value()];
}

QString TaskFieldLabel(const QString &taskId, const QString &key)
{
    // An unknown task id simply skips the overrides.
    if (const TTaskEntry *t = FindTask(taskId)) {
        const auto it = t->labels.constFind(key);
        if (it != t->labels.constEnd())
            return it.value();
    }
    // QHash::value gives an empty string for a key no table knows.
    return CommonLabels().value(key);
}

// For example, "@PAIRS:Alpha,Dist:_osn" splits into "@PAIRS", "Alpha,Dist" and "_osn" and yields
// Alpha1_osn, Dist1_osn, Alpha2_osn, … Dist4_osn, ordered pair by pair. Missing parts read as
// empty, so a bare "@PAIRS" yields the keys "1" to "4".
QStringList ExpandPairs(const QString &row)
{
    const QStringList parts = row.split(QLatin1Char(':'));
    const QStringList names = parts.value(1).split(QLatin1Char(','));
    const QString sfx = parts.value(2);
    QStringList keys;
    for (int i = 1; i <= 4; ++i)
        for (const QString &n : names)
            keys << n + QString::number(i) + sfx;
    return keys;
}
