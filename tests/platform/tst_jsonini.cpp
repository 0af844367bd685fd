// The data files: ordered, pretty JSON and the in-memory INI file.
#include "IniFile.h"
#include "JsonFile.h"
#include "TestSupport.h"
#include "TextFile.h"
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {
using TestSupport::readAll;
using TestSupport::writeRaw;

// Lists the member names in iteration order, converted from std::string, so tests can compare key
// order directly.
QStringList keysOf(const OJson &obj)
{
    QStringList out;
    for (auto it = obj.begin(); it != obj.end(); ++it)
        out << JsonFile::fromStd(it.key());
    return out;
}

// Maps ASCII unchanged, maps U+0410..U+044F onto 0xC0..0xFF by a fixed offset, and gives Ё and ё
// their own bytes. Anything else becomes '?'. For example, 'М' (U+041C) gives 0xC0 + 0x0C = 0xCC.
// kIniText uses only ASCII and these letters, so no '?' appears for it.
QByteArray to1251(const QString &s)
{
    QByteArray out;
    for (QChar c : s) {
        const ushort u = c.unicode();
        if (u < 0x80)
            out += char(u);
        else if (u >= 0x0410 && u <= 0x044F)
            out += char(0xC0 + (u - 0x0410));
        else if (u == 0x0401)
            out += char(0xA8);
        else if (u == 0x0451)
            out += char(0xB8);
        else
            out += '?';
    }
    return out;
}

// A hand-written settings file: comments, Cyrillic, "=" and ";" and quotes inside values.
const char *const kIniText =
    "; настройки карты\r\n"
    "[Map]\r\n"
    "Zoom=12\r\n"
    "Lat=55.755826\r\n"
    "Name=Москва, центр\r\n"
    "Formula=a=b+c\r\n"
    "Note=Точка; ориентир \"Мост\"\r\n"
    "; подпись внутри раздела\r\n"
    "\r\n"
    "[Interface]\r\n"
    "Style=Dark\r\n"
    "[Алгоритмы]\r\n"
    "Первый=Доложить о готовности\r\n";

// The same as written back: one blank line closes every section, blank lines read are dropped.
const char *const kIniSaved =
    "; настройки карты\r\n"
    "[Map]\r\n"
    "Zoom=12\r\n"
    "Lat=55.755826\r\n"
    "Name=Москва, центр\r\n"
    "Formula=a=b+c\r\n"
    "Note=Точка; ориентир \"Мост\"\r\n"
    "; подпись внутри раздела\r\n"
    "\r\n"
    "[Interface]\r\n"
    "Style=Dark\r\n"
    "\r\n"
    "[Алгоритмы]\r\n"
    "Первый=Доложить о готовности\r\n"
    "\r\n";
}

class TestJsonIni : public QObject
{
    Q_OBJECT
    QTemporaryDir FDir;
    // Paths inside the folder owned by the test object, shared by every slot and data row.
    QString file(const QString &name) const { return FDir.filePath(name); }

private slots:
    // ---- JSON ----------------------------------------------------------------------------------

    void jsonDump_data()
    {
        QTest::addColumn<int>("indent");
        QTest::addColumn<bool>("bom");
        QTest::addColumn<QByteArray>("expected");
        // The expected text uses four or two spaces per level, writes non-ASCII as raw UTF-8,
        // prints an empty object as {}, and ends with no newline.
        const QByteArray four = QStringLiteral(
            "{\n    \"zeta\": \"Точка «КНП-1»\",\n    \"alpha\": [\n        1,\n        2.5\n    ],\n"
            "    \"empty\": {},\n    \"мю\": null\n}").toUtf8();
        const QByteArray two = QStringLiteral(
            "{\n  \"zeta\": \"Точка «КНП-1»\",\n  \"alpha\": [\n    1,\n    2.5\n  ],\n"
            "  \"empty\": {},\n  \"мю\": null\n}").toUtf8();
        QTest::newRow("4, no mark") << 4 << false << four;
        QTest::newRow("4, mark") << 4 << true << TextFile::utf8Bom() + four;
        QTest::newRow("2, no mark") << 2 << false << two;
        QTest::newRow("2, mark") << 2 << true << TextFile::utf8Bom() + two;
    }
    void jsonDump()
    {
        QFETCH(int, indent);
        QFETCH(bool, bom);
        QFETCH(QByteArray, expected);
        OJson doc = OJson::object();
        doc["zeta"] = JsonFile::toStd(QStringLiteral("Точка «КНП-1»"));   // member order is insertion order
        doc["alpha"] = OJson::array({1, 2.5});
        doc["empty"] = OJson::object();
        doc[JsonFile::toStd(QStringLiteral("мю"))] = nullptr;
        QCOMPARE(JsonFile::dump(doc, indent, bom), expected);
        QVERIFY(!expected.contains("\\u"));

        // written to disk byte for byte, and read back equal in the same order
        const QString path = file(QStringLiteral("dump.json"));
        QString error;
        // Writing with the same indent and mark must give exactly the bytes dump produced.
        QVERIFY2(JsonFile::write(path, doc, indent, bom, &error), qPrintable(error));
        QCOMPARE(readAll(path), expected);
        OJson back;
        QVERIFY2(JsonFile::read(path, back, &error), qPrintable(error));
        QCOMPARE(back, doc);
        QCOMPARE(keysOf(back), (QStringList{"zeta", "alpha", "empty", QStringLiteral("мю")}));
    }

    void jsonReadKeepsFileOrder_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The order y, x, Имя, b is not sorted, so a reader that sorts keys would fail the check
        // below.
        const QByteArray text = QStringLiteral("{\"y\": 7312456.5, \"x\": 6065123, \"Имя\": \"ОП-2\", \"b\": true}").toUtf8();
        QTest::newRow("utf-8") << text;
        QTest::newRow("utf-8 with mark") << TextFile::utf8Bom() + text;
        // UTF-16 little-endian with a mark, so JSON reading goes through the same encoding
        // detection as text.
        QByteArray le("\xFF\xFE", 2);
        for (QChar c : QString::fromUtf8(text))
            le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        QTest::newRow("utf-16 le") << le;
    }
    void jsonReadKeepsFileOrder()
    {
        QFETCH(QByteArray, bytes);
        const QString path = file(QStringLiteral("order.json"));
        QVERIFY(writeRaw(path, bytes));
        OJson doc;
        QString error;
        QVERIFY2(JsonFile::read(path, doc, &error), qPrintable(error));
        QCOMPARE(keysOf(doc), (QStringList{"y", "x", QStringLiteral("Имя"), "b"}));
        // num returns a double for integer members too.
        QCOMPARE(JsonFile::num(doc, "y"), 7312456.5);
        QCOMPARE(JsonFile::num(doc, "x"), 6065123.0);
        QCOMPARE(JsonFile::str(doc, "Имя"), QStringLiteral("ОП-2"));
        // members of another type or missing give the fallback
        QCOMPARE(JsonFile::str(doc, "x", QStringLiteral("—")), QStringLiteral("—"));
        QCOMPARE(JsonFile::num(doc, "Имя", -1), -1.0);
        QCOMPARE(JsonFile::num(doc, "b", -1), -1.0);
        QCOMPARE(JsonFile::num(doc, "none", 3), 3.0);
        QCOMPARE(JsonFile::str(OJson::array({1}), "x", QStringLiteral("f")), QStringLiteral("f"));
    }

    void jsonBrokenFileFails_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("where");   // the place the message names
        // Lines and columns count from 1, in characters. In "double comma", column 9 is the second
        // comma. In "cut short" the text has 21 characters, so column 22 is just past its end.
        QTest::newRow("empty") << QByteArray() << "строке 1, столбце 1";
        QTest::newRow("cut short") << QByteArray("{\"points\": [{\"X\": 606") << "строке 1, столбце 22";
        QTest::newRow("double comma") << QByteArray("{\"a\": 1,, \"b\": 2}") << "строке 1, столбце 9";
        QTest::newRow("trailing text") << QByteArray("{\"a\": 1}\r\n x") << "строке 2, столбце 2";
        QTest::newRow("decimal comma") << QByteArray("{\"a\": 1,5}") << "строке 1, столбце 9";
        // The mark is stripped, leaving empty text, so the error falls at column 1.
        QTest::newRow("mark only") << TextFile::utf8Bom() << "строке 1, столбце 1";
        QTest::newRow("after Cyrillic") << QStringLiteral("{\"имя\": \"ОП\",\n \"б\": ?}").toUtf8() << "строке 2, столбце 7";
    }
    void jsonBrokenFileFails()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, where);
        const QString path = file(QStringLiteral("broken.json"));
        QVERIFY(writeRaw(path, bytes));
        // The document is filled beforehand so the last check can show that a failed read leaves
        // it as it was.
        OJson doc = OJson::object({{"kept", 1}});
        QString error;
        QVERIFY(!JsonFile::read(path, doc, &error));
        QVERIFY2(error.startsWith(QStringLiteral("Ошибка разбора JSON")), qPrintable(error));
        QVERIFY2(error.contains(where), qPrintable(error));
        // no English from the parser
        QVERIFY2(!QString(error).remove(QStringLiteral("JSON")).contains(QRegularExpression(QStringLiteral("[A-Za-z]"))),
                 qPrintable(error));
        QCOMPARE(doc, OJson::object({{"kept", 1}}));   // nothing half-read reaches the caller
        QCOMPARE(readAll(path), bytes);   // a bad file is never touched by reading it
    }

    // Arrays and objects nest at most JsonFile::MaxDepth deep; deeper text is refused whole, with
    // no recursion on the way (a hundred thousand levels must not touch the stack).
    void jsonNestingDepth_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("objects");   // every other level an object
        QTest::addColumn<bool>("readable");
        // The rows sit on both sides of MaxDepth, plus a depth far beyond it.
        const int max = JsonFile::MaxDepth;
        QTest::newRow("flat") << 1 << false << true;
        QTest::newRow("at the limit, arrays") << max << false << true;
        QTest::newRow("at the limit, mixed") << max << true << true;
        QTest::newRow("one beyond, arrays") << max + 1 << false << false;
        QTest::newRow("one beyond, mixed") << max + 1 << true << false;
        QTest::newRow("a hundred thousand arrays") << 100000 << false << false;
        QTest::newRow("a hundred thousand, mixed") << 100000 << true << false;
    }
    void jsonNestingDepth()
    {
        QFETCH(int, depth);
        QFETCH(bool, objects);
        QFETCH(bool, readable);
        QByteArray text;
        // Odd levels open an object with key k when 'objects' is set, and the closers use the same
        // parity in reverse. Depth 3 mixed gives [{"k":[0]}].
        for (int i = 0; i < depth; ++i)
            text += objects && i % 2 ? "{\"k\":" : "[";
        text += "0";
        for (int i = depth - 1; i >= 0; --i)
            text += objects && i % 2 ? "}" : "]";
        OJson doc;
        QString error;
        QCOMPARE(JsonFile::parse(QString::fromLatin1(text), doc, &error), readable);
        if (readable) {
            // A readable result must equal the library's own parse and must dump back to the same
            // compact text.
            QCOMPARE(doc, OJson::parse(text.toStdString()));
            QCOMPARE(QByteArray::fromStdString(doc.dump()), text);
        } else {
            // The message must mention nesting.
            QVERIFY2(error.contains(QStringLiteral("вложенность")), qPrintable(error));
        }
    }

    // The member order of the file and nlohmann's rule for a repeated name (its first place, its
    // last value), in objects small and big, against ordered_json's own parser on the same text.
    void jsonMembersAsOrderedParser_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("repeated name") << QByteArray(R"({"b":1,"a":2,"b":3})");
        QTest::newRow("repeated, first value an object") << QByteArray(R"({"a":{"x":[1,2]},"z":0,"a":"s"})");
        QTest::newRow("repeated, last value an object") << QByteArray(R"({"a":1,"a":{"y":{"a":1,"a":2}}})");
        QTest::newRow("nested objects in arrays") << QByteArray(R"([{"k":1,"j":null},[{"k":true,"k":false}],-1.5e3,18446744073709551615])");
        // Names come from (i*7919)%211; i=1 gives m112. Since 211 is prime and 7919 is not a
        // multiple of it, members 0..210 all get distinct names, and members 211..299 repeat
        // earlier names.
        QByteArray big = "{";
        for (int i = 0; i < 300; ++i)
            big += "\"m" + QByteArray::number((i * 7919) % 211) + "\":" + QByteArray::number(i) + (i < 299 ? "," : "}");
        QTest::newRow("300 members, 211 names") << big;
        QByteArray edge = "{";
        // Seventeen distinct names come first, then the first and the last of them repeat with new
        // values.
        for (int i = 0; i < 17; ++i)
            edge += "\"n" + QByteArray::number(i) + "\":" + QByteArray::number(i) + ",";
        edge += "\"n0\":\"last\",\"n16\":\"last\"}";
        QTest::newRow("repeats after the 17th member") << edge;
    }
    void jsonMembersAsOrderedParser()
    {
        QFETCH(QByteArray, text);
        OJson ours;
        QString error;
        QVERIFY2(JsonFile::parse(QString::fromUtf8(text), ours, &error), qPrintable(error));
        // The reference is the library's own ordered parser run on the same text.
        const OJson theirs = OJson::parse(text.toStdString());
        QCOMPARE(ours, theirs);
        // Comparing the serialized text also pins down member order.
        QCOMPARE(ours.dump(), theirs.dump());   // the same members in the same order
    }

    void jsonMissingOrUnwritableFails()
    {
        OJson doc;
        QString error;
        QVERIFY(!JsonFile::read(file(QStringLiteral("нет.json")), doc, &error));
        QVERIFY2(error.startsWith(QStringLiteral("Не удалось открыть файл")), qPrintable(error));
        error.clear();
        // The blocker is a regular file, so writing a path beneath it as if it were a folder must
        // fail.
        const QString blocker = file(QStringLiteral("blocker"));
        QVERIFY(writeRaw(blocker, "x"));
        QVERIFY(!JsonFile::write(blocker + QStringLiteral("/a.json"), OJson::object(), 4, false, &error));
        QVERIFY2(error.startsWith(QStringLiteral("Не удалось")), qPrintable(error));
    }

    // ---- INI -----------------------------------------------------------------------------------

    void iniReadsHandWrittenFile()
    {
        const QString path = file(QStringLiteral("map_settings.ini"));
        QVERIFY(writeRaw(path, QByteArray(kIniText)));
        IniFile ini;
        QString error;
        QVERIFY2(ini.load(path, &error), qPrintable(error));
        // Sections keep file order and their written spelling. The lookups below use other cases,
        // which shows that section and key names match regardless of case, Cyrillic included.
        QCOMPARE(ini.sections(), (QStringList{"Map", "Interface", QStringLiteral("Алгоритмы")}));
        QCOMPARE(ini.keys(QStringLiteral("map")), (QStringList{"Zoom", "Lat", "Name", "Formula", "Note"}));
        QCOMPARE(ini.readString(QStringLiteral("MAP"), QStringLiteral("name")), QStringLiteral("Москва, центр"));
        QCOMPARE(ini.readString(QStringLiteral("Map"), QStringLiteral("Formula")), QStringLiteral("a=b+c"));
        QCOMPARE(ini.readString(QStringLiteral("Map"), QStringLiteral("Note")), QStringLiteral("Точка; ориентир \"Мост\""));
        QCOMPARE(ini.readString(QStringLiteral("алгоритмы"), QStringLiteral("ПЕРВЫЙ")), QStringLiteral("Доложить о готовности"));
        QCOMPARE(ini.readInteger(QStringLiteral("Map"), QStringLiteral("Zoom"), 0), 12);
        QCOMPARE(ini.readFloat(QStringLiteral("Map"), QStringLiteral("Lat"), 0), 55.755826);
        // A comment line inside a section is not read as a key.
        QVERIFY(!ini.valueExists(QStringLiteral("Map"), QStringLiteral("; подпись внутри раздела")));
        QCOMPARE(ini.readString(QStringLiteral("Map"), QStringLiteral("Missing"), QStringLiteral("def")), QStringLiteral("def"));
        QCOMPARE(ini.readString(QStringLiteral("Nope"), QStringLiteral("Zoom"), QStringLiteral("def")), QStringLiteral("def"));
        // toText gives the written-back form, with blank lines normalized.
        QCOMPARE(ini.toText(), QString::fromUtf8(kIniSaved));
    }

    void iniRoundTrip_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The four encodings of the same text must all give kIniSaved. The single-byte row relies
        // on encoding detection when the file is read.
        QTest::newRow("crlf") << QByteArray(kIniText);
        QTest::newRow("lf") << QByteArray(kIniText).replace("\r\n", "\n");
        QTest::newRow("utf-8 mark") << TextFile::utf8Bom() + QByteArray(kIniText);
        QTest::newRow("windows-1251") << to1251(QString::fromUtf8(kIniText));
    }
    void iniRoundTrip()
    {
        QFETCH(QByteArray, bytes);
        const QString path = file(QStringLiteral("round.ini"));
        QVERIFY(writeRaw(path, bytes));
        IniFile ini(path);
        QCOMPARE(ini.toText(), QString::fromUtf8(kIniSaved));
        QString error;
        QVERIFY2(ini.save(&error), qPrintable(error));
        QCOMPARE(readAll(path), QByteArray(kIniSaved));   // UTF-8, no mark, CR LF
        // Reloading the saved file gives the same text and sections.
        IniFile again(path);
        QCOMPARE(again.toText(), ini.toText());
        QCOMPARE(again.sections(), ini.sections());
    }

    void iniWritesInPlace()
    {
        IniFile ini;
        ini.loadFromText(QString::fromUtf8(kIniText));
        ini.writeString(QStringLiteral("map"), QStringLiteral("ZOOM"), QStringLiteral("14"));     // existing key, any case
        ini.writeString(QStringLiteral("Map"), QStringLiteral("Source"), QStringLiteral("OSM"));  // new key: end of its section
        // A value containing "=", ";" and quotes is stored as given. An unknown section is
        // appended at the end.
        ini.writeString(QStringLiteral("Новый"), QStringLiteral("Ключ"), QStringLiteral("знач=ение; \"x\""));
        ini.writeInteger(QStringLiteral("Новый"), QStringLiteral("N"), -5);
        // A true value is written as "1".
        ini.writeBool(QStringLiteral("Новый"), QStringLiteral("Flag"), true);
        ini.writeFloat(QStringLiteral("Новый"), QStringLiteral("F"), 1234.5);
        // deleteKey matches names regardless of case and drops the Formula line.
        ini.deleteKey(QStringLiteral("MAP"), QStringLiteral("formula"));
        // eraseSection removes the whole section, its closing blank line included.
        ini.eraseSection(QStringLiteral("interface"));
        // Source goes after the comment line, at the section's end and before its closing blank
        // line.
        QCOMPARE(ini.toText(), QString::fromUtf8(
            "; настройки карты\r\n"
            "[Map]\r\n"
            "Zoom=14\r\n"
            "Lat=55.755826\r\n"
            "Name=Москва, центр\r\n"
            "Note=Точка; ориентир \"Мост\"\r\n"
            "; подпись внутри раздела\r\n"
            "Source=OSM\r\n"
            "\r\n"
            "[Алгоритмы]\r\n"
            "Первый=Доложить о готовности\r\n"
            "\r\n"
            "[Новый]\r\n"
            "Ключ=знач=ение; \"x\"\r\n"
            "N=-5\r\n"
            "Flag=1\r\n"
            "F=1234.5\r\n"
            "\r\n"));
        QVERIFY(!ini.sectionExists(QStringLiteral("Interface")));
        QVERIFY(ini.sectionExists(QStringLiteral("новый")));
        QCOMPARE(ini.readString(QStringLiteral("НОВЫЙ"), QStringLiteral("ключ")), QStringLiteral("знач=ение; \"x\""));
    }

    void iniLaterDuplicatesWin()
    {
        IniFile ini;
        // [A] and [a] are one section, which keeps its first spelling. k and K are one key, which
        // keeps its first spelling and position while the later value 2 wins.
        ini.loadFromText(QStringLiteral("[A]\nk=1\n[a]\nK=2\nm=3\n"));
        QCOMPARE(ini.sections(), QStringList{"A"});
        QCOMPARE(ini.keys(QStringLiteral("A")), (QStringList{"k", "m"}));
        QCOMPARE(ini.readInteger(QStringLiteral("A"), QStringLiteral("k"), 0), 2);
    }

    void iniTypedReads_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("asInt");      // default -1
        QTest::addColumn<double>("asFloat"); // default -1
        QTest::addColumn<int>("asBool");     // default 2 (neither)
        // readInteger takes only plain integers, and trims blanks first. readFloat also takes a
        // dot and an exponent, but never a comma. readBool takes 1 and 0 and true and false in any
        // case.
        QTest::newRow("integer") << "42" << 42 << 42.0 << 2;
        QTest::newRow("blanks around") << " 7 " << 7 << 7.0 << 2;
        QTest::newRow("negative") << "-3" << -3 << -3.0 << 2;
        QTest::newRow("dot") << "2.5" << -1 << 2.5 << 2;
        QTest::newRow("comma is not a separator") << "2,5" << -1 << -1.0 << 2;
        QTest::newRow("grouped thousands") << "1,500" << -1 << -1.0 << 2;
        QTest::newRow("exponent") << "1e3" << -1 << 1000.0 << 2;
        QTest::newRow("one") << "1" << 1 << 1.0 << 1;
        QTest::newRow("zero") << "0" << 0 << 0.0 << 0;
        QTest::newRow("true") << "True" << -1 << -1.0 << 1;
        QTest::newRow("false") << "FALSE" << -1 << -1.0 << 0;
        QTest::newRow("text") << "да" << -1 << -1.0 << 2;
        QTest::newRow("empty") << "" << -1 << -1.0 << 2;
    }
    void iniTypedReads()
    {
        QFETCH(QString, value);
        QFETCH(int, asInt);
        QFETCH(double, asFloat);
        QFETCH(int, asBool);
        IniFile ini;
        // The value is stored as text, then read back through each typed reader.
        ini.writeString(QStringLiteral("S"), QStringLiteral("K"), value);
        QCOMPARE(ini.readInteger(QStringLiteral("S"), QStringLiteral("K"), -1), asInt);
        QCOMPARE(ini.readFloat(QStringLiteral("S"), QStringLiteral("K"), -1), asFloat);
        if (asBool == 2) {
            // A value that is neither true nor false returns whichever default is given.
            QCOMPARE(ini.readBool(QStringLiteral("S"), QStringLiteral("K"), true), true);
            QCOMPARE(ini.readBool(QStringLiteral("S"), QStringLiteral("K"), false), false);
        } else {
            // The default is the opposite of the expected answer, so a reader that just returned
            // its default would fail.
            QCOMPARE(ini.readBool(QStringLiteral("S"), QStringLiteral("K"), asBool == 0), asBool == 1);
        }
    }

    void iniFloatsUseDotAndReadBack_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // Floats are written in their shortest form with a dot. Integral values drop ".0",
        // negative zero becomes "0", and very small values use an exponent.
        QTest::newRow("half") << 0.5 << "0.5";
        QTest::newRow("latitude") << 55.755826 << "55.755826";
        QTest::newRow("negative") << -37.6173 << "-37.6173";
        QTest::newRow("rectangular Y") << 7312456.78 << "7312456.78";
        QTest::newRow("integral") << 12.0 << "12";
        QTest::newRow("negative zero") << -0.0 << "0";
        QTest::newRow("small") << 1e-7 << "1e-07";
    }
    void iniFloatsUseDotAndReadBack()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        const QString path = file(QStringLiteral("float.ini"));
        // The file does not exist yet, and the path is kept for save().
        IniFile ini(path);
        ini.writeFloat(QStringLiteral("Map"), QStringLiteral("V"), value);
        QCOMPARE(ini.readString(QStringLiteral("Map"), QStringLiteral("V")), text);
        QVERIFY(ini.save());
        IniFile back(path);
        // The 999 default makes a missing value fail the exact comparison.
        QCOMPARE(back.readFloat(QStringLiteral("Map"), QStringLiteral("V"), 999), value);
    }

    void iniMissingFileStartsEmptyAndSaves()
    {
        // Neither the sub folder nor the file exists. Loading still succeeds with no sections, and
        // save creates the folder.
        const QString path = file(QStringLiteral("sub/algorithms.ini"));
        IniFile ini;
        QString error;
        QVERIFY(ini.load(path, &error));
        QVERIFY(ini.sections().isEmpty());
        QCOMPARE(ini.path(), path);
        ini.writeString(QStringLiteral("Список"), QStringLiteral("1"), QStringLiteral("Проверить связь"));
        QVERIFY2(ini.save(&error), qPrintable(error));
        // The saved file is UTF-8 without a mark, with CR LF endings and a blank line closing the
        // section.
        QCOMPARE(readAll(path), QStringLiteral("[Список]\r\n1=Проверить связь\r\n\r\n").toUtf8());
    }

};

KV_TEST_MAIN(TestJsonIni)
#include "tst_jsonini.moc"
