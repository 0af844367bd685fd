// Burst results away from the window: the grid's columns, the exports byte for byte, the
// full-data file (round trip and hostile files) and the selection file.
#include "IniFile.h"
#include "TestSupport.h"
#include "TextFile.h"
#include "uResults.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using TestSupport::readAll;
using TestSupport::writeRaw;

// Pairs are decoded from UTF-8 and appended in the order given, so the row keeps the key order
// written here.
TResultRow makeRow(std::initializer_list<std::pair<const char *, const char *>> items)
{
    TResultRow row;
    for (const auto &[k, v] : items)
        row.append({QString::fromUtf8(k), QString::fromUtf8(v)});
    return row;
}

// Two results, the first recorded without a firing position, the second with one; the first
// name holds a semicolon and an angle bracket.
TResultRows twoRows()
{
    // The second row adds "Отклонение Д" and "Оценка Д", so the exports have six columns and the
    // first row's last two cells are empty. The first name holds ';' and '<' to test CSV quoting
    // and HTML escaping.
    return {makeRow({{"Название разрыва", "Разрыв; <1>"}, {"Время", "10:15:00"}, {"КНП", "КНП-1"}, {"Цель", "Ц-1"}}),
            makeRow({{"Название разрыва", "Разрыв 2"}, {"Время", "10:16:30"}, {"КНП", "КНП-1"}, {"Цель", "Ц-1"},
                     {"Отклонение Д", "-150"}, {"Оценка Д", "отл"}})};
}

QStringList filesIn(const QString &dir)
{
    // Only plain files are listed, sorted by name, so "." and ".." never appear.
    return QDir(dir).entryList(QDir::Files, QDir::Name);
}

void comparePoints(const TPointList &actual, const TPointList &expected)
{
    // A failing QCOMPARE here returns only from this helper. Callers must check
    // QTest::currentTestFailed before going on.
    QCOMPARE(actual.size(), expected.size());
    for (qsizetype i = 0; i < actual.size(); ++i) {
        QCOMPARE(actual[i].ID, expected[i].ID);
        QCOMPARE(actual[i].PointType, expected[i].PointType);
        QCOMPARE(actual[i].Name, expected[i].Name);
        QCOMPARE(actual[i].X, expected[i].X);   // the text form gives every double back exactly
        QCOMPARE(actual[i].Y, expected[i].Y);
        QCOMPARE(actual[i].Height, expected[i].Height);
        QCOMPARE(actual[i].Zone, expected[i].Zone);
    }
}

// A valid full-data text with `point` as its only point and `tail` after "Points".
QByteArray fullText(const QByteArray &point,
                    const QByteArray &tail = R"("ResultData": [], "SelectedIDs": {"KNP": [], "OP": [], "Target": []})")
{
    // With the default tail the file has empty ResultData and three empty selection lists, so the
    // point is the only thing under test.
    return "{\"Points\": [" + point + "], " + tail + "}";
}

const QByteArray kGoodPoint = R"({"ID": 4, "PointType": 1, "Name": "ОП-1", "X": 6000000, "Y": 5500000, "Height": 150, "Zone": 5})";

} // namespace

// Each slot runs as its own test. A slot ending in _data feeds the slot of the same name one row
// at a time.
class TestResults : public QObject
{
    Q_OBJECT
private slots:
    void gridColumns_data();
    void gridColumns();
    void textExportByteForByte();
    void htmlExportByteForByte();
    void csvExportByteForByte();
    void cellForms_data();
    void cellForms();
    void sendTableOverwrites();
    void rowDetails();
    void fullDataFileForm();
    void fullDataRoundTrip();
    void hostileFullData_data();
    void hostileFullData();
    void refusedFileIsKeptAside();
    void damagedUtf8LoadsWithNote();
    void hugeArrays();
    void selectionFile();
};

void TestResults::gridColumns_data()
{
    QTest::addColumn<TResultRows>("rows");
    QTest::addColumn<QStringList>("columns");
    const TResultRow shortRow = makeRow({{"A", "1"}, {"B", "2"}});
    const TResultRow longRow = makeRow({{"A", "1"}, {"B", "2"}, {"C", "3"}, {"D", "4"}});
    // Columns are the union of all rows' keys, in the order they are first seen. For the rows B;
    // C,A; A,D that gives B, C, A, D, as checked below.
    QTest::newRow("no rows") << TResultRows{} << QStringList{};
    QTest::newRow("first row has every key") << TResultRows{longRow, shortRow} << QStringList{"A", "B", "C", "D"};
    QTest::newRow("later row brings keys") << TResultRows{shortRow, longRow} << QStringList{"A", "B", "C", "D"};
    QTest::newRow("first-seen order across rows")
        << TResultRows{makeRow({{"B", ""}}), makeRow({{"C", ""}, {"A", ""}}), makeRow({{"A", ""}, {"D", ""}})}
        << QStringList{"B", "C", "A", "D"};
    // A later row that lists known keys in another order does not reorder the columns.
    QTest::newRow("rows in another key order keep the first row's")
        << TResultRows{makeRow({{"X", ""}, {"Y", ""}}), makeRow({{"Y", ""}, {"X", ""}})} << QStringList{"X", "Y"};
}

void TestResults::gridColumns()
{
    QFETCH(TResultRows, rows);
    QFETCH(QStringList, columns);
    QCOMPARE(Results::GridColumns(rows), columns);
}

void TestResults::textExportByteForByte()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("t.txt");
    // The tab form writes ';' and '<' unchanged. The first row ends in "\t\t" because it lacks the
    // last two columns. Lines end in CRLF, and the file starts with a UTF-8 BOM.
    QVERIFY(Results::SaveText(path, Results::TableAsText(twoRows(), "\t")));
    const QByteArray expected = TextFile::utf8Bom()
        + QString("Название разрыва\tВремя\tКНП\tЦель\tОтклонение Д\tОценка Д\r\n"
                  "Разрыв; <1>\t10:15:00\tКНП-1\tЦ-1\t\t\r\n"
                  "Разрыв 2\t10:16:30\tКНП-1\tЦ-1\t-150\tотл\r\n").toUtf8();
    QCOMPARE(readAll(path), expected);
}

void TestResults::htmlExportByteForByte()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("t.doc");
    // Every tag sits on its own CRLF line. '<' and '>' become &lt; and &gt;, and a missing key
    // gives an empty <td></td>.
    QVERIFY(Results::SaveText(path, Results::TableAsHtml(twoRows())));
    const QByteArray expected = TextFile::utf8Bom()
        + QString("<html><head><meta charset=\"utf-8\"><title>Отчет ОРВЕК</title>\r\n"
                  "<style>table { border-collapse: collapse; } td, th { border: 1px solid black; padding: 4px; }</style>\r\n"
                  "</head><body>\r\n<table>\r\n<tr>\r\n"
                  "<th>Название разрыва</th>\r\n<th>Время</th>\r\n<th>КНП</th>\r\n<th>Цель</th>\r\n"
                  "<th>Отклонение Д</th>\r\n<th>Оценка Д</th>\r\n</tr>\r\n"
                  "<tr>\r\n<td>Разрыв; &lt;1&gt;</td>\r\n<td>10:15:00</td>\r\n<td>КНП-1</td>\r\n<td>Ц-1</td>\r\n"
                  "<td></td>\r\n<td></td>\r\n</tr>\r\n"
                  "<tr>\r\n<td>Разрыв 2</td>\r\n<td>10:16:30</td>\r\n<td>КНП-1</td>\r\n<td>Ц-1</td>\r\n"
                  "<td>-150</td>\r\n<td>отл</td>\r\n</tr>\r\n"
                  "</table>\r\n</body></html>\r\n").toUtf8();
    QCOMPARE(readAll(path), expected);
}

void TestResults::csvExportByteForByte()
{
    QString message;
    // SendTable writes to a fixed name in the system temp folder, uses ';' as the separator and
    // reports the path in its message.
    QVERIFY(Results::SendTable(twoRows(), message));
    const QString path = Results::ExportFileName();
    QCOMPARE(QFileInfo(path).fileName(), QString("Orvek_export.csv"));
    QCOMPARE(QFileInfo(path).absolutePath(), QDir(QDir::tempPath()).absolutePath());
    QCOMPARE(message, "Файл сохранён: " + path + "\r\nОтправьте его через любое приложение.");
    const QByteArray expected = TextFile::utf8Bom()
        + QString("Название разрыва;Время;КНП;Цель;Отклонение Д;Оценка Д\r\n"
                  "\"Разрыв; <1>\";10:15:00;КНП-1;Ц-1;;\r\n"
                  "Разрыв 2;10:16:30;КНП-1;Ц-1;-150;отл\r\n").toUtf8();
    QCOMPARE(readAll(path), expected);
}

void TestResults::cellForms_data()
{
    // Each row gives one input text and its expected form in the tab export, the ';' export and
    // HTML.
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("tabbed");
    QTest::addColumn<QString>("csv");
    QTest::addColumn<QString>("html");
    QTest::newRow("plain") << "КНП-1" << "КНП-1" << "КНП-1" << "КНП-1";
    QTest::newRow("empty") << "" << "" << "" << "";
    // In the tab form a tab becomes a space. In the ';' form a tab needs no quotes.
    QTest::newRow("tab") << "a\tb" << "a b" << "a\tb" << "a\tb";
    // CR LF together becomes a single space in the tab form, not two. The ';' form quotes any cell
    // that holds a line break.
    QTest::newRow("CR LF is one break") << "a\r\nb" << "a b" << "\"a\r\nb\"" << "a\r\nb";
    QTest::newRow("LF and CR") << "a\nb\rc" << "a b c" << "\"a\nb\rc\"" << "a\nb\rc";
    QTest::newRow("semicolon") << "a;b" << "a;b" << "\"a;b\"" << "a;b";
    // In the ';' form each quote is doubled and the whole cell is wrapped in quotes.
    QTest::newRow("quote") << "ОП \"Юг\"" << "ОП \"Юг\"" << "\"ОП \"\"Юг\"\"\"" << "ОП &quot;Юг&quot;";
    QTest::newRow("markup") << "<b>R&D</b>" << "<b>R&D</b>" << "<b>R&D</b>" << "&lt;b&gt;R&amp;D&lt;/b&gt;";
    // "&amp;" is quoted in the ';' form because it contains a semicolon. HTML escapes its '&'
    // again, giving "&amp;amp;".
    QTest::newRow("entity") << "&amp;" << "&amp;" << "\"&amp;\"" << "&amp;amp;";
}

void TestResults::cellForms()
{
    QFETCH(QString, cell);
    QFETCH(QString, tabbed);
    QFETCH(QString, csv);
    QFETCH(QString, html);
    // the same text as a header and as a cell of the only row
    const TResultRows rows{TResultRow{{cell, cell}}};
    QCOMPARE(Results::TableAsText(rows, "\t"), tabbed + "\r\n" + tabbed + "\r\n");
    QCOMPARE(Results::TableAsText(rows, ";"), csv + "\r\n" + csv + "\r\n");
    const QString doc = Results::TableAsHtml(rows);
    // contains is used because the cell sits inside the rest of the HTML document.
    QVERIFY2(doc.contains("<th>" + html + "</th>\r\n"), qPrintable(doc));
    QVERIFY2(doc.contains("<td>" + html + "</td>\r\n"), qPrintable(doc));
}

void TestResults::sendTableOverwrites()
{
    QString message;
    // An empty table is refused with a message.
    QVERIFY(!Results::SendTable({}, message));
    QCOMPARE(message, QString("Нет данных для отправки."));

    TResultRows rows = twoRows();
    QVERIFY(Results::SendTable(rows, message));
    rows.removeLast();
    // The second send has one row fewer and must fully replace the first file. The count of two
    // CRLFs stands for the header plus one row.
    QVERIFY(Results::SendTable(rows, message));
    const QByteArray now = readAll(Results::ExportFileName());
    QCOMPARE(now, TextFile::utf8Bom() + Results::TableAsText(rows, ";").toUtf8());
    QCOMPARE(now.count("\r\n"), 2);
    // no temporary leftovers beside it
    const QStringList left = filesIn(QFileInfo(Results::ExportFileName()).absolutePath()).filter("Orvek_export");
    QCOMPARE(left, QStringList{"Orvek_export.csv"});
}

void TestResults::rowDetails()
{
    const TResultRows rows = twoRows();
    // Every grid column of the whole table is listed, so the first row shows the second row's two
    // extra keys with empty values.
    QCOMPARE(Results::RowDetails(rows, 0),
             QString("Название разрыва: Разрыв; <1>\r\nВремя: 10:15:00\r\nКНП: КНП-1\r\nЦель: Ц-1\r\n"
                     "Отклонение Д: \r\nОценка Д: \r\n"));
    // Index 2 equals the row count; it and -1 are both out of range and give an empty string.
    QVERIFY(Results::RowDetails(rows, 2).isEmpty());
    QVERIFY(Results::RowDetails(rows, -1).isEmpty());
}

void TestResults::fullDataFileForm()
{
    // Fields go in the order ID, PointType, Name, X, Y, Height, Zone; ptTarget is written as 3.
    const TPointList points{{7, ptTarget, "Ц \"1\"", 6005000.5, 5500000.25, 12.5, 5}};
    const TResultRows rows{makeRow({{"Название разрыва", "Р-1"}, {"Время", "10:00:00"}})};
    // The three lists are KNP, OP and Target, in that order.
    const TSelectedIDs selected{{1, 2}, {}, {7}};
    // The expected bytes are a BOM, then JSON indented by four spaces per level, with no newline
    // after the final brace. The sections come in the order Points, ResultData, SelectedIDs; row
    // keys keep their recorded order, and an empty list is written "[]".
    const QByteArray bytes = Results::FullDataBytes(points, rows, selected);
    const QByteArray expected = TextFile::utf8Bom() + QString(
        "{\n"
        "    \"Points\": [\n"
        "        {\n"
        "            \"ID\": 7,\n"
        "            \"PointType\": 3,\n"
        "            \"Name\": \"Ц \\\"1\\\"\",\n"
        "            \"X\": 6005000.5,\n"
        "            \"Y\": 5500000.25,\n"
        "            \"Height\": 12.5,\n"
        "            \"Zone\": 5\n"
        "        }\n"
        "    ],\n"
        "    \"ResultData\": [\n"
        "        {\n"
        "            \"Название разрыва\": \"Р-1\",\n"
        "            \"Время\": \"10:00:00\"\n"
        "        }\n"
        "    ],\n"
        "    \"SelectedIDs\": {\n"
        "        \"KNP\": [\n"
        "            1,\n"
        "            2\n"
        "        ],\n"
        "        \"OP\": [],\n"
        "        \"Target\": [\n"
        "            7\n"
        "        ]\n"
        "    }\n"
        "}").toUtf8();
    QCOMPARE(bytes, expected);
}

void TestResults::fullDataRoundTrip()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Orvek_full_data.json");
    // The points push the text form hard: many significant digits, 1e-7, negative and huge
    // heights, an empty name, and a name holding a tab, quotes and CR LF.
    const TPointList points{
        {1, ptKNP, "КНП-1", 6000000, 5500000, 150, 5},
        {2, ptOP, "ОП; <2>", 5995000.123456789, 5500000.987654321, -3.25, 5},
        {9, ptLandmark, "", 1e-7, 412345, 0, 0},          // no zone in Y
        {40, ptTarget, "Цель\t\"x\"\r\n", 6005000, 7412345.67, 1e6, 7},
    };
    TResultRows rows = twoRows();
    rows.append(TResultRow{});   // a row without keys stays a row
    // Duplicate and negative IDs must come back exactly as given.
    const TSelectedIDs selected{{1, 1, 77}, {2}, {40, -5}};

    QVERIFY(Results::SaveFullData(path, points, rows, selected));
    TFullData data;
    QString error, note;
    QVERIFY2(Results::LoadFullData(path, data, error, &note), qPrintable(error));
    // A load with no damage gives an empty note.
    QVERIFY(note.isEmpty());
    comparePoints(data.Points, points);
    // comparePoints can fail only inside itself, so the test stops here instead of comparing the
    // rest.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(data.ResultData, rows);
    QCOMPARE(data.SelectedIDs, selected);
    // nothing but the file itself in the folder
    QCOMPARE(filesIn(dir.path()), QStringList{"Orvek_full_data.json"});
    // saving what was loaded gives the same bytes
    QCOMPARE(Results::FullDataBytes(data.Points, data.ResultData, data.SelectedIDs), readAll(path));
}

void TestResults::hostileFullData_data()
{
    // The bytes are written to disk unchanged before the load.
    QTest::addColumn<QByteArray>("bytes");
    // When the error text is not empty, the message only has to start with it, so longer messages
    // still pass.
    QTest::addColumn<QString>("error");   // empty: the file loads
    QTest::addColumn<int>("points");

    const QByteArray bom = TextFile::utf8Bom();
    QTest::newRow("with BOM") << bom + fullText(kGoodPoint) << QString() << 1;
    QTest::newRow("without BOM") << fullText(kGoodPoint) << QString() << 1;
    // 4.0 is accepted as an ID because it has no fractional part.
    QTest::newRow("integral float id") << fullText(R"({"ID": 4.0, "PointType": 1, "Name": "", "X": 1, "Y": 2, "Height": 3, "Zone": 0})")
                                       << QString() << 1;
    QTest::newRow("numbers in a row become text")
        << fullText(kGoodPoint, R"("ResultData": [{"Д": 12.5, "Ок": true}], "SelectedIDs": {"KNP": [], "OP": [], "Target": []})")
        << QString() << 1;

    QTest::newRow("empty file") << QByteArray() << "Файл данных повреждён: Ошибка разбора JSON" << 0;
    QTest::newRow("BOM only") << bom << "Файл данных повреждён: Ошибка разбора JSON" << 0;
    // The last 20 bytes are cut off, leaving JSON that cannot be parsed.
    QTest::newRow("cut short") << fullText(kGoodPoint).chopped(20) << "Файл данных повреждён: Ошибка разбора JSON" << 0;
    QTest::newRow("array at the top") << QByteArray("[]") << "Файл данных повреждён: ожидался объект JSON." << 0;
    QTest::newRow("no Points") << QByteArray(R"({"ResultData": [], "SelectedIDs": {"KNP": [], "OP": [], "Target": []}})")
                               << "Файл данных повреждён: нет раздела «Points»." << 0;
    QTest::newRow("no ResultData") << QByteArray(R"({"Points": [], "SelectedIDs": {"KNP": [], "OP": [], "Target": []}})")
                                   << "Файл данных повреждён: нет раздела «ResultData»." << 0;
    QTest::newRow("no SelectedIDs") << QByteArray(R"({"Points": [], "ResultData": []})")
                                    << "Файл данных повреждён: нет раздела «SelectedIDs»." << 0;
    // SelectedIDs is also wrong here, yet the message must name Points, so Points is checked
    // first.
    QTest::newRow("Points an object") << QByteArray(R"({"Points": {}, "ResultData": [], "SelectedIDs": {}})")
                                      << "Файл данных повреждён: раздел «Points» должен быть массивом." << 0;
    QTest::newRow("SelectedIDs an array") << QByteArray(R"({"Points": [], "ResultData": [], "SelectedIDs": []})")
                                          << "Файл данных повреждён: раздел «SelectedIDs» должен быть объектом." << 0;
    // Points are counted from 1 in messages; in the next row the bad point is the second one.
    QTest::newRow("point not an object") << fullText("5") << "Файл данных повреждён: точка 1 в «Points» не является объектом." << 0;
    QTest::newRow("point without X")
        << fullText(kGoodPoint + R"(, {"ID": 5, "PointType": 1, "Name": "", "Y": 2, "Height": 3, "Zone": 0})")
        << "Файл данных повреждён: точка 2 в «Points»: нет поля «X»." << 0;
    QTest::newRow("point without Zone")
        << fullText(R"({"ID": 5, "PointType": 1, "Name": "", "X": 1, "Y": 2, "Height": 3})")
        << "Файл данных повреждён: точка 1 в «Points»: нет поля «Zone»." << 0;
    QTest::newRow("X as text") << fullText(R"({"ID": 5, "PointType": 1, "Name": "", "X": "1", "Y": 2, "Height": 3, "Zone": 0})")
                               << "Файл данных повреждён: точка 1 в «Points»: поле «X» должно быть числом." << 0;
    QTest::newRow("X null") << fullText(R"({"ID": 5, "PointType": 1, "Name": "", "X": null, "Y": 2, "Height": 3, "Zone": 0})")
                            << "Файл данных повреждён: точка 1 в «Points»: поле «X» должно быть числом." << 0;
    // 1e999 is beyond a double, and the test expects a parse error, not a field error.
    QTest::newRow("Y beyond double") << fullText(R"({"ID": 5, "PointType": 1, "Name": "", "X": 1, "Y": 1e999, "Height": 3, "Zone": 0})")
                                     << "Файл данных повреждён: Ошибка разбора JSON" << 0;
    QTest::newRow("fractional ID") << fullText(R"({"ID": 1.5, "PointType": 1, "Name": "", "X": 1, "Y": 2, "Height": 3, "Zone": 0})")
                                   << "Файл данных повреждён: точка 1 в «Points»: поле «ID» должно быть целым числом." << 0;
    // 2147483648 is one past the largest 32-bit signed int.
    QTest::newRow("ID beyond 32 bits") << fullText(R"({"ID": 2147483648, "PointType": 1, "Name": "", "X": 1, "Y": 2, "Height": 3, "Zone": 0})")
                                       << "Файл данных повреждён: точка 1 в «Points»: поле «ID» должно быть целым числом." << 0;
    // Types 0 to 3 load, as hugeArrays shows with i % 4; 7 is refused.
    QTest::newRow("unknown point type") << fullText(R"({"ID": 1, "PointType": 7, "Name": "", "X": 1, "Y": 2, "Height": 3, "Zone": 0})")
                                        << "Файл данных повреждён: точка 1 в «Points»: неизвестный тип точки 7." << 0;
    QTest::newRow("name a number") << fullText(R"({"ID": 1, "PointType": 1, "Name": 5, "X": 1, "Y": 2, "Height": 3, "Zone": 0})")
                                   << "Файл данных повреждён: точка 1 в «Points»: поле «Name» должно быть строкой." << 0;
    QTest::newRow("row an array") << fullText(kGoodPoint, R"("ResultData": [[]], "SelectedIDs": {"KNP": [], "OP": [], "Target": []})")
                                  << "Файл данных повреждён: запись 1 в «ResultData» не является объектом." << 0;
    QTest::newRow("row value an object")
        << fullText(kGoodPoint, R"("ResultData": [{"Время": {}}], "SelectedIDs": {"KNP": [], "OP": [], "Target": []})")
        << "Файл данных повреждён: запись 1 в «ResultData»: значение «Время» должно быть текстом." << 0;
    // Records are counted from 1. The empty first record passes, so the second is the one named.
    QTest::newRow("row value null")
        << fullText(kGoodPoint, R"("ResultData": [{}, {"Время": null}], "SelectedIDs": {"KNP": [], "OP": [], "Target": []})")
        << "Файл данных повреждён: запись 2 в «ResultData»: значение «Время» должно быть текстом." << 0;
    QTest::newRow("no Target list") << fullText(kGoodPoint, R"("ResultData": [], "SelectedIDs": {"KNP": [], "OP": []})")
                                    << "Файл данных повреждён: в «SelectedIDs» нет списка «Target»." << 0;
    QTest::newRow("KNP not a list") << fullText(kGoodPoint, R"("ResultData": [], "SelectedIDs": {"KNP": 1, "OP": [], "Target": []})")
                                    << "Файл данных повреждён: «SelectedIDs»: «KNP» должен быть массивом." << 0;
    QTest::newRow("OP holds text") << fullText(kGoodPoint, R"("ResultData": [], "SelectedIDs": {"KNP": [], "OP": [1, "2"], "Target": []})")
                                   << "Файл данных повреждён: «SelectedIDs»: в «OP» есть значение, не являющееся целым числом." << 0;
    // 200 nested brackets; only the start of the message is fixed.
    QTest::newRow("nested too deep") << QByteArray(200, '[') + QByteArray(200, ']')
                                     << "Файл данных повреждён: Ошибка разбора JSON: вложенность глубже" << 0;
}

void TestResults::hostileFullData()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    QFETCH(int, points);
    QTemporaryDir dir;
    const QString path = dir.filePath("Orvek_full_data.json");
    QVERIFY(writeRaw(path, bytes));

    // what the caller holds before the load
    TFullData data;
    // The caller's data is filled before the load so the test can see whether a failed load leaves
    // it unchanged.
    data.Points = {{3, ptKNP, "до загрузки", 1, 2, 3, 0}};
    data.ResultData = twoRows();
    data.SelectedIDs = {{3}, {}, {}};
    const TFullData before = data;

    QString message;
    const bool ok = Results::LoadFullData(path, data, message);
    if (error.isEmpty()) {
        QVERIFY2(ok, qPrintable(message));
        QCOMPARE(data.Points.size(), points);
        // Every success row has empty selection lists, so an empty result proves the old {3} was
        // replaced.
        QCOMPARE(data.SelectedIDs, TSelectedIDs{});
        return;
    }
    QVERIFY(!ok);
    QVERIFY2(message.startsWith(error), qPrintable(message));
    // a refusal changes nothing the caller holds
    comparePoints(data.Points, before.Points);
    QCOMPARE(data.ResultData, before.ResultData);
    QCOMPARE(data.SelectedIDs, before.SelectedIDs);
}

void TestResults::refusedFileIsKeptAside()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Orvek_full_data.json");
    TFullData data;
    QString message;
    // A missing file is reported, and no file is created in its place.
    QVERIFY(!Results::LoadFullData(path, data, message));
    QCOMPARE(message, QString("Файл данных не найден."));
    QVERIFY(filesIn(dir.path()).isEmpty());

    // The point lacks X, so this file is refused.
    const QByteArray broken = fullText(R"({"ID": 1, "PointType": 1, "Name": "мой КНП", "Y": 2, "Height": 3, "Zone": 0})");
    QVERIFY(writeRaw(path, broken));
    QVERIFY(!Results::LoadFullData(path, data, message));
    // the next save replaces the file; the user's text survives in the copy named in the message
    QVERIFY(Results::SaveFullData(path, {}, {}, {}));
    // After the save the folder must hold the new file and one copy. The copy's name is not fixed,
    // so it is taken as whichever file is not the data file.
    const QStringList files = filesIn(dir.path());
    QCOMPARE(files.size(), 2);
    const QString copy = dir.filePath(files.at(0) == "Orvek_full_data.json" ? files.at(1) : files.at(0));
    QVERIFY2(message.endsWith("Копия файла сохранена: " + copy), qPrintable(message));
    QCOMPARE(readAll(copy), broken);
}

void TestResults::damagedUtf8LoadsWithNote()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Orvek_full_data.json");
    // a BOM promises UTF-8; one stray byte in a name
    QByteArray bytes = TextFile::utf8Bom()
        + fullText(R"({"ID": 1, "PointType": 0, "Name": "КНП-)" + QByteArray("\xFF") + R"(1", "X": 1, "Y": 5500000, "Height": 3, "Zone": 5})");
    QVERIFY(writeRaw(path, bytes));
    TFullData data;
    QString message, note;
    QVERIFY2(Results::LoadFullData(path, data, message, &note), qPrintable(message));
    QCOMPARE(data.Points.size(), 1);
    // The damaged byte becomes U+FFFD; the rest of the name is kept.
    QCOMPARE(data.Points[0].Name, QString("КНП-\uFFFD1"));
    QVERIFY2(note.contains("повреждённые символы"), qPrintable(note));
    const QStringList files = filesIn(dir.path());
    QCOMPARE(files.size(), 2);
    const QString copy = dir.filePath(files.at(0) == "Orvek_full_data.json" ? files.at(1) : files.at(0));
    // The note ends with the path of the copy, and the copy holds the original bytes.
    QVERIFY(note.endsWith(copy));
    QCOMPARE(readAll(copy), bytes);

    // a file without a BOM in the ANSI code page is an old file, not a damaged one
    const QByteArray ansi = fullText(R"({"ID": 1, "PointType": 0, "Name": ")" + QByteArray("\xCA\xCD\xCF")
                                     + R"(", "X": 1, "Y": 5500000, "Height": 3, "Zone": 5})");
    QVERIFY(writeRaw(path, ansi));
    QVERIFY2(Results::LoadFullData(path, data, message, &note), qPrintable(message));
    QCOMPARE(data.Points[0].Name, QString("КНП"));
    QVERIFY(note.isEmpty());
}

void TestResults::hugeArrays()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Orvek_full_data.json");
    // many identifiers and many points load in full
    TPointList points;
    TSelectedIDs selected;
    for (int i = 1; i <= 50000; ++i) {
        // Point types cycle through 0 to 3, and there are 50,000 KNP IDs to check loading of large
        // arrays.
        points.append({i, TPointType(i % 4), QString("Т-%1").arg(i), 6000000.0 + i, 5500000.0 + i, double(i % 300), 5});
        selected.KNP.append(i);
    }
    QVERIFY(Results::SaveFullData(path, points, {}, selected));
    TFullData data;
    QString message;
    QVERIFY2(Results::LoadFullData(path, data, message), qPrintable(message));
    QCOMPARE(data.Points.size(), points.size());
    QCOMPARE(data.SelectedIDs.KNP, selected.KNP);

    // a long array with one bad element at its end is refused as a whole, naming the element
    QByteArray many = "{\"Points\": [], \"ResultData\": [], \"SelectedIDs\": {\"KNP\": [";
    // There are 200,000 valid entries, then one true at the end.
    for (int i = 0; i < 200000; ++i)
        many += "1,";
    many += "true], \"OP\": [], \"Target\": []}}";
    QVERIFY(writeRaw(path, many));
    QVERIFY(!Results::LoadFullData(path, data, message));
    QVERIFY2(message.contains("«KNP»"), qPrintable(message));
    // A refused load keeps the KNP list from the successful load above.
    QCOMPARE(data.SelectedIDs.KNP, selected.KNP);
}

void TestResults::selectionFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Orvek_autosave.ini");
    // The first save writes three KNP IDs; the second writes one.
    QVERIFY(Results::SaveSelection(path, {{11, 12, 13}, {21}, {}}));
    QCOMPARE(Results::ReadSelection(path), (TSelectedIDs{{11, 12, 13}, {21}, {}}));

    // a shorter list updates in place: the counts tell what is current, old keys stay behind
    QVERIFY(Results::SaveSelection(path, {{14}, {}, {31, 32}}));
    QCOMPARE(Results::ReadSelection(path), (TSelectedIDs{{14}, {}, {31, 32}}));
    const IniFile ini(path);
    QCOMPARE(ini.readInteger("Selection", "KNPCount", -1), 1);
    QCOMPARE(ini.readInteger("Selection", "OPCount", -1), 0);
    QCOMPARE(ini.readInteger("Selection", "TargetCount", -1), 2);
    QCOMPARE(ini.readInteger("KNP", "ID0", -1), 14);
    QCOMPARE(ini.readInteger("KNP", "ID2", -1), 13);
    // The sections appear in the order Selection, KNP, OP, Target.
    QCOMPARE(ini.sections(), (QStringList{"Selection", "KNP", "OP", "Target"}));

    // counts larger than what the file holds, or negative, read only what is there
    QVERIFY(writeRaw(path, "[Selection]\r\nKNPCount=2000000000\r\nOPCount=-4\r\n[KNP]\r\nID0=5\r\nID1=6\r\n[OP]\r\nID0=7\r\n"));
    // KNPCount is 2,000,000,000, but only ID0 and ID1 exist, so {5, 6} are read. OPCount is -4, so
    // OP's ID0 is ignored. Target has no count, so it is empty.
    QCOMPARE(Results::ReadSelection(path), (TSelectedIDs{{5, 6}, {}, {}}));
    // A missing file gives three empty lists.
    QCOMPARE(Results::ReadSelection(dir.filePath("none.ini")), TSelectedIDs{});
}

KV_TEST_MAIN(TestResults)
#include "tst_results.moc"
