// Reference texts of the task catalogue: which ids have a text, their fixed opening paragraphs,
// the shared trench text, and the text layout (CR LF, one empty line between paragraphs).
#include "TaskInfo.h"
#include "TestSupport.h"

#include <QRegularExpression>

namespace {
const QString CRLF = QStringLiteral("\r\n");

// Splits on an empty line, which in these texts is two CRLF pairs in a row. A text with no empty
// line comes back as a single element, so first() and last() below always have something to
// return. A third CRLF in a row would leave a stray "\r\n" at the start of the next paragraph,
// which layout() rejects.
QStringList paragraphs(const QString &text)
{
    return text.split(QStringLiteral("\r\n\r\n"));
}

// Builds the lines of one paragraph from UTF-8 literals, joined by single CRLFs with none at the
// end. For example, {"a", "b"} gives "a\r\nb". Paragraphs are then glued together with an empty
// line in fullText_data().
QString join(std::initializer_list<const char *> lines)
{
    QStringList l;
    for (const char *s : lines)
        l << QString::fromUtf8(s);
    return l.join(CRLF);
}

// every id of the catalogue with the first paragraph of its text (empty: the default text)
const QList<QPair<QString, QString>> &catalogue()
{
    // Built once on first call and returned by reference, so each _data function walks the same
    // list in the same order. An empty second value means GetTaskInfo must return the default
    // text, as with 3МП_ДМК and 3МП_ВР. Ids are matched character for character: some use Latin
    // letters (1R_, 2TG_, OS) and others Cyrillic (2Р_, 1м).
    static const QList<QPair<QString, QString>> ids = {
        {"1R_Range", "Дальномерный метод: используется лазерный или оптический дальномер."},
        {"1R_Conj", "Сопряжённое наблюдение: координаты цели определяются по двум направлениям с двух точек."},
        {"1R_Stop", "Секундомерный метод: дальность до цели определяется по времени прихода звука выстрела."},
        {"2Р_3", "Задача 2Р: Расчёт прямоугольных координат и размеров неподвижных целей."},
        {"2Р_4", "Задача 2Р: Расчёт прямоугольных координат и размеров неподвижных целей."},
        {"2Р_5", "Задача 2Р: Расчёт прямоугольных координат и размеров неподвижных целей."},
        {"3Р", "Задача 3Р: Разведка, обнаружение и определение координат движущихся целей с применением средств оптической разведки."},
        {"4Р", "Задача 4Р: Разведка, обнаружение и определение координат движущихся целей с использованием средств радиолокационной разведки."},
        {"1ТГ", "Задача 1ТГ: Топогеодезическая привязка элементов боевого порядка артиллерийских подразделений."},
        {"2TG_Oriented", "Обратная засечка с использованием ориентированного прибора."},
        {"2TG_Oriented_OP", "Определение координат ОП по обратной засечке с ориентированным прибором."},
        {"2TG_Angles", "Обратная засечка по измеренным углам."},
        {"2TG_Angles_OP", "Определение координат ОП по обратной засечке по углам."},
        {"2TG_AngleDist", "Обратная засечка по измеренному углу и расстояниям."},
        {"2TG_AngleDist_OP", "Определение координат ОП по засечке по углу и расстояниям."},
        {"2TG_Traverse", "Висячий ход с пятью сторонами."},
        {"2TG_Traverse_OP", "Определение координат ОП по висячему ходу."},
        {"2TG_Polar", "Полярный способ."},
        {"2TG_Polar_OP", "Определение координат ОП полярным способом."},
        {"2TG_ShortBase", "Полярный способ с определением дальности по короткой базе."},
        {"2TG_ShortBase_OP", "Определение координат ОП полярным способом по короткой базе."},
        {"3ТГ", "Задача 3ТГ: Определение дирекционных углов ориентирных направлений."},
        {"1БП", "Задача 1БП: Расчёт суммарного отклонения начальной скорости снарядов (ΔV0 сум)."},
        {"2БП_ДАК", "Задача 2БП (ДАК): Расчёт суммарного отклонения начальной скорости для состреливаемой партии зарядов дальномерным способом."},
        {"2БП_СН", "Задача 2БП (СН): Расчёт суммарного отклонения начальной скорости для состреливаемой партии зарядов способом сопряжённого наблюдения."},
        {"3БП_ДАК", "Задача 3БП (ДАК): Расчёт разнобоя орудия батареи относительно основного орудия по результатам создания репера (дальномерный способ)."},
        {"3БП_СН", "Задача 3БП (СН): Расчёт разнобоя орудия батареи относительно основного орудия по результатам создания репера (способ сопряжённого наблюдения)."},
        {"1МП", "Задача 1МП: Развертывание метеорологического поста."},
        {"2МП", "Задача 2МП: Снятие отсчётов и составление приближённого бюллетеня «Метеосредний»."},
        {"3МП_ДМК", ""},
        {"3МП_ВР", ""},
        {"4МП", "Задача 4МП: Свертывание метеорологического поста."},
        {"5МП", "Задача 5МП: Комплексное зондирование атмосферы."},
        {"1ОУ", "Задача 1ОУ: Создание фиктивного (пристрелка действительного) репера."},
        {"2ОУ", "Задача 2ОУ: Расчёт пристрелянных поправок по результатам создания репера."},
        {"3ОУ", "Задача 3ОУ: Расчёт поправок на отклонение условий стрельбы от табличных."},
        {"OS", "Задача ОС: Обслуживание стрельбы артиллерии с использованием радиолокационной станции."},
        {"1", "Задача 1: Поражение неподвижных целей прямой наводкой из орудия."},
        {"1м", "Задача 1м: Поражение неподвижных целей полупрямой наводкой из миномёта."},
        {"1Пт", "Задача 1Пт: Поражение неподвижных целей на тренажере ПТУР."},
        {"1Пб", "Задача 1Пб: Поражение неподвижных целей из установки ПТУР (боевая машина)."},
        {"2", "Задача 2: Поражение движущихся целей прямой наводкой из орудия."},
        {"2Пт", "Задача 2Пт: Поражение движущихся целей на тренажере ПТУР."},
        {"2Пб", "Задача 2Пб: Поражение движущихся целей из установки ПТУР (боевая машина)."},
        {"3", "Задача 3: Поражение неподвижных наблюдаемых целей с закрытых огневых позиций."},
        {"3Вт", "Задача 3Вт: Поражение неподвижных целей управляемыми снарядами 3ОФ39 (Краснополь)."},
        {"4", "Задача 4: Поражение неподвижных ненаблюдаемых целей с закрытых огневых позиций."},
        {"5", "Задача 5: Поражение движущихся целей с закрытых огневых позиций."},
        {"5Вт", "Задача 5Вт: Поражение движущихся целей управляемыми снарядами 3ОФ39 (Краснополь)."},
        {"6", "Задача 6: Ослепление, освещение, задымление целей, распространение агитматериалов."},
        {"ZoneConvert", "Перевод прямоугольных координат СК-42 в соседнюю зону."},
        {"CoordTransform", "Преобразование координат между различными системами."},
        {"Orvek_Stub", "Расчёты ОРВЕК."},
    };
    return ids;
}
} // namespace

class TestTaskInfo : public QObject
{
    Q_OBJECT
private slots:
    // One row per catalogue id, plus lookalike ids that must all fall back to the default text.
    // These cover an empty id, Cyrillic ОС against Latin OS, Latin P in 2P_3, the bare group key
    // 2Р, Latin m in 1m, and a trailing blank. Together they pin down that lookup neither trims,
    // transliterates nor matches a prefix.
    void firstParagraph_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("first");
        for (const auto &[id, first] : catalogue())
            QTest::newRow(id.toUtf8().constData()) << id << first;
        // ids that only look like catalogue ids
        QTest::newRow("empty id") << QString() << QString();
        QTest::newRow("Cyrillic ОС") << QStringLiteral("ОС") << QString();
        QTest::newRow("Latin 2P_3") << QStringLiteral("2P_3") << QString();
        QTest::newRow("group 2Р") << QStringLiteral("2Р") << QString();
        QTest::newRow("Cyrillic 1м as Latin m") << QStringLiteral("1m") << QString();
        QTest::newRow("trailing blank") << QStringLiteral("3Р ") << QString();
    }
    void firstParagraph()
    {
        QFETCH(QString, id);
        QFETCH(QString, first);
        const QString text = GetTaskInfo(id);
        // An empty expected paragraph pins the default text word for word. It also checks that
        // DefaultTaskInfo() returns that same string, so the other tests can compare against it.
        if (first.isEmpty()) {
            QCOMPARE(text, QStringLiteral("Подробное описание задачи будет добавлено в следующих версиях."));
            QCOMPARE(text, DefaultTaskInfo());
            return;
        }
        // A known id must not fall back to the default text. Its opening paragraph must match
        // exactly, and some body must follow the title.
        QVERIFY(text != DefaultTaskInfo());
        QCOMPARE(paragraphs(text).first(), first);
        QVERIFY2(paragraphs(text).size() >= 2, "a reference text has more than its title");
    }

    // Layout of every text: CR LF only, one empty line between paragraphs, no blank edges.
    void layout_data()
    {
        QTest::addColumn<QString>("id");
        for (const auto &[id, first] : catalogue())
            QTest::newRow(id.toUtf8().constData()) << id;
    }
    // Runs over the whole catalogue, including the ids that give the default text, so the default
    // must obey the same layout.
    void layout()
    {
        QFETCH(QString, id);
        const QString text = GetTaskInfo(id);
        // Each LF must have a CR just before it and each CR must have an LF just after it.
        // Together these allow line breaks only as CRLF pairs, including at the very first and
        // last character.
        for (int i = 0; i < text.size(); ++i) {
            if (text[i] == QLatin1Char('\n'))
                QVERIFY2(i > 0 && text[i - 1] == QLatin1Char('\r'), "lone LF");
            if (text[i] == QLatin1Char('\r'))
                QVERIFY2(i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'), "lone CR");
        }
        // One empty line separates paragraphs; three CRLFs in a row would mean two empty lines,
        // which paragraphs() would not split cleanly.
        QVERIFY2(!text.contains(QStringLiteral("\r\n\r\n\r\n")), "two empty lines in a row");
        // trimmed() strips whitespace including CR and LF, so equality means no leading or
        // trailing blanks and no final line break.
        QCOMPARE(text, text.trimmed());
        // No byte order mark may appear anywhere in the text, including at its start.
        QVERIFY(!text.contains(QChar(0xFEFF)));
        // Every line between CRLFs has no leading or trailing spaces. Empty lines are allowed,
        // since they are the paragraph separators.
        for (const QString &line : text.split(CRLF))
            QVERIFY2(line == line.trimmed() || line.isEmpty(), qPrintable(QStringLiteral("blank edge: ") + line));
    }

    // Short texts fixed word for word.
    void fullText_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("text");
        // Paragraph separator: an empty line between two CRLF pairs.
        const QString p = CRLF + CRLF;
        // These texts are compared whole, so any change to wording, punctuation or layout in the
        // resource must be mirrored here. Single-line paragraphs are plain literals, while
        // multi-line paragraphs go through join().
        QTest::newRow("CoordTransform") << "CoordTransform"
            << QString::fromUtf8("Преобразование координат между различными системами.") + p
               + QString::fromUtf8("Выберите исходную систему координат и формат ввода, введите координаты, затем выберите целевую систему и формат вывода. Нажмите «Решить» для выполнения преобразования.") + p
               + QString::fromUtf8("Поддерживаемые системы: WGS84, ПЗ-90, СК-42, СК-63, UTM, МСК, геоцентрические XYZ.");
        QTest::newRow("ZoneConvert") << "ZoneConvert"
            << QString::fromUtf8("Перевод прямоугольных координат СК-42 в соседнюю зону.") + p
               + join({"Введите полные координаты X и Y (Y должен содержать номер зоны в миллионах метров, например 7412345.67 для 7-й зоны).",
                       "Выберите направление: запад (Zone - 1) или восток (Zone + 1)."}) + p
               + QString::fromUtf8("Программа автоматически определит исходную зону, выполнит обратное преобразование в географические координаты, затем прямое преобразование в целевую зону.");
        QTest::newRow("1R_Range") << "1R_Range"
            << QString::fromUtf8("Дальномерный метод: используется лазерный или оптический дальномер.") + p
               + join({"Измеряется наклонная дальность, угол места и дирекционный угол.",
                       "Координаты цели вычисляются по формулам прямой геодезической задачи."});
        QTest::newRow("1R_Conj") << "1R_Conj"
            << QString::fromUtf8("Сопряжённое наблюдение: координаты цели определяются по двум направлениям с двух точек.") + p
               + QString::fromUtf8("Требуются координаты двух КНП и измеренные углы. Дальность не измеряется.");
        QTest::newRow("1R_Stop") << "1R_Stop"
            << QString::fromUtf8("Секундомерный метод: дальность до цели определяется по времени прихода звука выстрела.") + p
               + QString::fromUtf8("Скорость звука в воздухе ≈ 330 м/с. Дальность = время × скорость звука.");
        // Written with QStringLiteral because the id contains a Cyrillic Р. The same text also
        // serves 2Р_3 and 2Р_4, as sharedAndDistinctTexts() checks.
        QTest::newRow("2Р_5") << QStringLiteral("2Р_5")
            << QString::fromUtf8("Задача 2Р: Расчёт прямоугольных координат и размеров неподвижных целей.") + p
               + join({"Введите координаты исходной точки (ОП), а затем для каждой траншеи: дальность, угол места, дирекционный угол, фронт в делениях угломера.",
                       "Глубина будет рассчитана автоматически."});
        QTest::newRow("2TG_Angles") << "2TG_Angles"
            << QString::fromUtf8("Обратная засечка по измеренным углам.") + p
               + QString::fromUtf8("Исходные данные: координаты трёх исходных пунктов, горизонтальные углы между ними, измеренные с привязываемой точки.");
        QTest::newRow("2TG_Traverse_OP") << "2TG_Traverse_OP"
            << QString::fromUtf8("Определение координат ОП по висячему ходу.") + p
               + QString::fromUtf8("Дополнительно: дирекционный угол основного направления стрельбы, координаты точки наводки.");
        QTest::newRow("2TG_Polar") << "2TG_Polar"
            << QString::fromUtf8("Полярный способ.") + p
               + QString::fromUtf8("Исходные данные: координаты исходного пункта, дирекционный угол с привязываемой точки на исходную, расстояние между точками.");
    }
    // Exact comparison, so a mismatch reports the full strings from both sides.
    void fullText()
    {
        QFETCH(QString, id);
        QFETCH(QString, text);
        QCOMPARE(GetTaskInfo(id), text);
    }

    void sharedAndDistinctTexts()
    {
        // The three trench ids 2Р_3, 2Р_4 and 2Р_5 share one text, checked pairwise as a chain.
        QCOMPARE(GetTaskInfo(QStringLiteral("2Р_4")), GetTaskInfo(QStringLiteral("2Р_5")));
        QCOMPARE(GetTaskInfo(QStringLiteral("2Р_3")), GetTaskInfo(QStringLiteral("2Р_4")));
        // Only the Latin-lettered OS carries the ОС text; the Cyrillic spelling gets the default.
        QVERIFY(GetTaskInfo(QStringLiteral("OS")).startsWith(QStringLiteral("Задача ОС:")));
        QCOMPARE(GetTaskInfo(QStringLiteral("ОС")), DefaultTaskInfo());
        // every other id has a text of its own
        QHash<QString, QString> seen;
        // Skips ids with the default text and the shared 2Р_ texts. Every other text must be
        // unique. The map keeps the first id seen with each text, so a failure names both ids.
        for (const auto &[id, first] : catalogue()) {
            if (first.isEmpty() || id.startsWith(QStringLiteral("2Р_")))
                continue;
            const QString t = GetTaskInfo(id);
            QVERIFY2(!seen.contains(t), qPrintable(id + QStringLiteral(" repeats ") + seen.value(t)));
            seen.insert(t, id);
        }
    }

    // The stub has exactly two paragraphs: its title and a fixed not-yet-available notice.
    void orvekSecondParagraph()
    {
        const QStringList p = paragraphs(GetTaskInfo(QStringLiteral("Orvek_Stub")));
        QCOMPARE(p.size(), 2);
        QCOMPARE(p[1], QStringLiteral("Функция находится в разработке. Будет доступно в следующих версиях."));
    }

    // Texts that close with the practical-task note.
    void practicalNote_data()
    {
        QTest::addColumn<QString>("id");
        // Ids whose reference text ends with a practical-task note. Either of the two openings
        // checked below is accepted.
        for (const char *id : {"1БП", "3БП_ДАК", "3БП_СН", "3Р", "4Р", "1ТГ", "3ТГ", "1МП", "2МП", "4МП",
                               "5МП", "1ОУ", "OS"})
            QTest::newRow(id) << QString::fromUtf8(id);
    }
    void practicalNote()
    {
        QFETCH(QString, id);
        // paragraphs() never returns an empty list, so last() is defined even for a text with no
        // empty lines.
        const QString last = paragraphs(GetTaskInfo(id)).last();
        QVERIFY2(last.startsWith(QStringLiteral("Практическая задача.")) || last.startsWith(QStringLiteral("Это практическая задача.")),
                 qPrintable(last));
    }

    // Fire tasks: title, target, procedure with dash items, norms, closing note.
    void fireTask_data()
    {
        // The expected time norm must appear somewhere in the first line of the norms paragraph.
        // For example, task 3 must mention "1 мин 30 с".
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("timeNorm");
        QTest::newRow("1") << "1" << "20 с";
        QTest::newRow("1м") << QStringLiteral("1м") << "35 с";
        QTest::newRow("1Пт") << QStringLiteral("1Пт") << "22 с";
        QTest::newRow("1Пб") << QStringLiteral("1Пб") << "25 с";
        QTest::newRow("2") << "2" << "35 с";
        QTest::newRow("2Пт") << QStringLiteral("2Пт") << "27 с";
        QTest::newRow("2Пб") << QStringLiteral("2Пб") << "32 с";
        QTest::newRow("3") << "3" << "1 мин 30 с";
        QTest::newRow("3Вт") << QStringLiteral("3Вт") << "65 с";
        QTest::newRow("4") << "4" << "3 мин 30 с";
        QTest::newRow("5") << "5" << "2 мин 30 с";
        QTest::newRow("5Вт") << QStringLiteral("5Вт") << "90 с";
        QTest::newRow("6") << "6" << "40 с";
    }
    void fireTask()
    {
        QFETCH(QString, id);
        QFETCH(QString, timeNorm);
        // Each fire task's text has exactly five paragraphs: title, target, procedure, norms and
        // closing note.
        const QStringList p = paragraphs(GetTaskInfo(id));
        QCOMPARE(p.size(), 5);
        // The title must begin "Задача <id>:", so the id here must be spelt exactly as in the
        // text, for example with a Cyrillic м in 1м.
        QVERIFY(p[0].startsWith(QStringLiteral("Задача ") + id + QStringLiteral(":")));
        QVERIFY(p[1].startsWith(QStringLiteral("Цель:")));
        // The procedure paragraph is a heading line followed by three or four items. Each item
        // begins with an en dash and a space.
        const QStringList order = p[2].split(CRLF);
        QCOMPARE(order.first(), QStringLiteral("Порядок выполнения:"));
        QVERIFY(order.size() == 4 || order.size() == 5);
        for (int i = 1; i < order.size(); ++i)
            QVERIFY(order[i].startsWith(QStringLiteral("– ")));
        // The norms paragraph holds exactly two lines: the time norm first, then the accuracy.
        const QStringList norms = p[3].split(CRLF);
        QCOMPARE(norms.size(), 2);
        QVERIFY(norms[0].startsWith(QStringLiteral("Нормы времени:")));
        QVERIFY(norms[0].contains(timeNorm));
        QVERIFY(norms[1].startsWith(QStringLiteral("Точность:")));
        // The closing note only has to mention "структура"; its other wording is left free.
        QVERIFY(p[4].contains(QStringLiteral("структура")));
    }
};

KV_TEST_MAIN(TestTaskInfo)
#include "tst_taskinfo.moc"
