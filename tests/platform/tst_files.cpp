// Where files live, how text is read, and how files are written: the documents and temporary
// folders, encoding detection, the atomic write and the copy kept aside.
#include "AppPaths.h"
#include "AtomicFile.h"
#include "TestSupport.h"
#include "TextFile.h"
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtTest>

namespace {
using TestSupport::readAll;
using TestSupport::writeRaw;

// Builds UTF-16 text with the matching byte-order mark in front. Each QChar is one UTF-16 code
// unit split into its low and high byte. For 'П' (U+041F), little-endian appends 0x1F then 0x04,
// and big-endian appends 0x04 then 0x1F.
QByteArray utf16(const QString &s, bool littleEndian)
{
    QByteArray out = littleEndian ? QByteArray("\xFF\xFE", 2) : QByteArray("\xFE\xFF", 2);
    for (QChar c : s) {
        const char lo = char(c.unicode() & 0xFF), hi = char(c.unicode() >> 8);
        out.append(littleEndian ? lo : hi).append(littleEndian ? hi : lo);
    }
    return out;
}

// Restores an environment variable when the test leaves.
struct EnvGuard {
    QByteArray name, old;
    // The variable's value is captured at construction, and the destructor puts it back when the
    // scope ends. Guards declared later in a function are destroyed first.
    explicit EnvGuard(const char *n) : name(n), old(qgetenv(n)) {}
    ~EnvGuard() { qputenv(name.constData(), old); }
};
}

class TestFiles : public QObject
{
    Q_OBJECT
    QTemporaryDir FDir;
    // Gives a path inside the folder owned by the test object. That folder lives as long as the
    // object, so every slot and every data row share it, and a reused name such as decode.txt is
    // simply overwritten.
    QString file(const QString &name) const { return FDir.filePath(name); }

private slots:
    // ---- folders -------------------------------------------------------------------------------

    void foldersFollowHomeAndTmpdirAndAreCreated()
    {
        // the program's own rule, without the test support's fixed folders for the while
        struct TestFolders {
            // Holds the folders the test support had fixed. The destructor reinstalls them even
            // when a failing QVERIFY returns from the slot early.
            QString Docs = AppPaths::documentsDir(), Temp = AppPaths::tempDir();
            ~TestFolders() { AppPaths::useTestFolders(Docs, Temp); }
        } keep;
        // Empty folders switch off the fixed ones, so the paths below come from the environment.
        AppPaths::useTestFolders(QString(), QString());
        // These guards are declared after 'keep', so HOME and TMPDIR are restored before the fixed
        // folders are reinstalled.
        EnvGuard home("HOME"), tmp("TMPDIR");
        const QString base = FDir.filePath(QStringLiteral("env"));
        // A Cyrillic name with a space checks that non-ASCII paths survive the round trip through
        // the environment. encodeName gives the local 8-bit file-name form.
        const QString newHome = base + QStringLiteral("/дом пользователя");
        const QString newTmp = base + QStringLiteral("/tmp/nested");
        // Only the home is made here, and the TMPDIR path does not exist at all. The isDir checks
        // below therefore prove that documentsDir and tempDir create their folders.
        QVERIFY(QDir().mkpath(newHome));   // the home exists, its Documents does not yet
        qputenv("HOME", QFile::encodeName(newHome));
        qputenv("TMPDIR", QFile::encodeName(newTmp));

        const QString docs = AppPaths::documentsDir();
        // The trailing slash keeps a sibling folder that only shares the prefix from passing.
        QVERIFY2(docs.startsWith(newHome + QLatin1Char('/')), qPrintable(docs));
        QVERIFY(QFileInfo(docs).isDir());
        // Both sides are cleaned so that a trailing slash or a doubled separator in the returned
        // path does not matter.
        QCOMPARE(QDir::cleanPath(AppPaths::tempDir()), QDir::cleanPath(newTmp));
        QVERIFY(QFileInfo(newTmp).isDir());

        // documentsFile must join with exactly one slash. tempFile is only compared after
        // cleaning.
        QCOMPARE(AppPaths::documentsFile(QStringLiteral("points.json")), docs + QStringLiteral("/points.json"));
        QCOMPARE(QDir::cleanPath(AppPaths::tempFile(QStringLiteral("Orvek_export.csv"))),
                 QDir::cleanPath(newTmp + QStringLiteral("/Orvek_export.csv")));
    }

    // Every test works in its own scratch folder whatever the system's folders are, and the
    // cleaning helper the window tests use refuses anything outside it.
    void testsStayInTheirScratchFolder()
    {
        // The root is cleaned so that the "/" appended in the prefix checks never doubles a
        // separator.
        const QString root = QDir::cleanPath(TestSupport::scratchRoot());
        QVERIFY2(AppPaths::documentsDir().startsWith(root + QLatin1Char('/')), qPrintable(AppPaths::documentsDir()));
        QVERIFY2(AppPaths::tempDir().startsWith(root + QLatin1Char('/')), qPrintable(AppPaths::tempDir()));
        // Even Qt's own temporary path must lie under the scratch root, so TMPDIR itself is
        // redirected.
        QVERIFY2(QDir::cleanPath(QDir::tempPath()).startsWith(root + QLatin1Char('/')), qPrintable(QDir::tempPath()));

        const QString marker = AppPaths::documentsFile(QStringLiteral("keep.txt"));
        QVERIFY(TestSupport::writeRaw(marker, "x"));
        const QString outside = QDir::cleanPath(root + QStringLiteral("/.."));
        // The candidates are the scratch root itself, its parent, the file-system root, and a path
        // that leaves the root through "..". Each refusal logs one warning, and ignoreMessage
        // covers only one message, so it is set again before every call.
        for (const QString &path : {root, outside, QDir::rootPath(), root + QStringLiteral("/../other")}) {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^cleanFolder: .* left alone$")));
            QVERIFY2(!TestSupport::cleanFolder(path, true), qPrintable(path));
        }
        // The marker surviving shows that refusing the root deleted nothing beneath it.
        QVERIFY(QFile::exists(marker));
        // A folder inside the scratch root is accepted and emptied.
        QVERIFY(TestSupport::cleanFolder(AppPaths::documentsDir()));
        QVERIFY(!QFile::exists(marker));
    }

    // ---- reading text --------------------------------------------------------------------------

    void decode_data()
    {
        // Each row pairs raw bytes with the text decode must produce. decode has to work out the
        // encoding by itself, with no hint.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        const QString privet = QStringLiteral("Привет, мир");
        // Empty input gives an empty string and is not marked damaged.
        QTest::newRow("empty") << QByteArray() << QString();
        QTest::newRow("ascii") << QByteArray("X=6065123\r\nY=7312456") << QStringLiteral("X=6065123\r\nY=7312456");
        QTest::newRow("utf-8 without mark") << privet.toUtf8() << privet;
        QTest::newRow("utf-8 with mark") << TextFile::utf8Bom() + privet.toUtf8() << privet;
        // A mark with nothing after it decodes to empty text, so the mark itself is stripped.
        QTest::newRow("utf-8 mark only") << TextFile::utf8Bom() << QString();
        QTest::newRow("utf-16 le") << utf16(privet, true) << privet;
        QTest::newRow("utf-16 be") << utf16(privet, false) << privet;
        QTest::newRow("utf-16 le mark only") << QByteArray("\xFF\xFE", 2) << QString();
        // These rows carry no mark and are not valid UTF-8. Their expected text is the single-byte
        // Cyrillic reading named in the row.
        QTest::newRow("1251 cyrillic") << QByteArray("\xcf\xf0\xe8\xe2\xe5\xf2, \xec\xe8\xf0") << privet;
        QTest::newRow("1251 yo, numero, quotes") << QByteArray("\xa8\xb8 \xb9 \xab\xea\xed\xef\xbb")
                                                << QStringLiteral("Ёё № «кнп»");
        QTest::newRow("1251 latin-1 look-alike") << QByteArray("caf\xe9") << QStringLiteral("cafй");
        // A byte with no character in that single-byte reading becomes U+FFFD, yet decode below
        // still requires the text not to be marked damaged.
        QTest::newRow("1251 unassigned 0x98") << QByteArray("a\x98") << QStringLiteral("a\uFFFD");
        // Sequences that are shaped like UTF-8 but invalid are expected to be read as single-byte
        // text, not as damaged UTF-8.
        QTest::newRow("overlong utf-8") << QByteArray("\xc0\xaf") << QStringLiteral("АЇ");
        QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80") << QStringLiteral("н\u00A0\u0402");
        // A four-byte sequence gives one character outside the basic plane, which is two QChars in
        // the QString.
        QTest::newRow("4-byte utf-8 emoji") << QByteArray("\xf0\x9f\x8e\xaf ok") << QStringLiteral("🎯 ok");
        // 1251 text where an upper-case letter before "»" happens to form a valid UTF-8 pair
        QTest::newRow("1251 with a chance utf-8 pair") << QByteArray("\xab\xce\xcf\xbb \xe8 \xab\xca\xcd\xcf\xbb")
                                                      << QStringLiteral("«ОП» и «КНП»");
    }
    void decode()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        // The flag starts true so that a decode which never clears it fails the check.
        bool damaged = true;
        QCOMPARE(TextFile::decode(bytes, &damaged), text);
        QVERIFY(!damaged);
        // the same through a file on disk
        const QString path = file(QStringLiteral("decode.txt"));
        QVERIFY(writeRaw(path, bytes));
        QString read;
        QString error;
        // This read passes no damaged flag, so the fourth argument can be left out.
        QVERIFY2(TextFile::read(path, read, &error), qPrintable(error));
        QCOMPARE(read, text);
    }

    // UTF-8 that picked up foreign bytes stays UTF-8: the bytes become U+FFFD and the text is
    // marked damaged, so that whoever rewrites the file keeps the original first.
    void decodeDamagedUtf8_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        const QByteArray cyr = QStringLiteral("Расчёт ").toUtf8();
        // Each row is mostly valid UTF-8 with bytes that break it. The expected output is UTF-8
        // text with U+FFFD where the bad bytes were.
        QTest::newRow("a stray byte") << QByteArray("\xd0\x9f\xd1\x80 \xff") << QStringLiteral("Пр \uFFFD");
        // A lead byte cut off at the end of the data yields a single U+FFFD.
        QTest::newRow("cut in a character") << QByteArray("\xd0\x9f\xd1\x80\xd0") << QStringLiteral("Пр\uFFFD");
        // One foreign byte between two valid runs becomes one U+FFFD, and both runs still decode
        // as UTF-8.
        QTest::newRow("a 1251 letter typed among utf-8")
            << cyr + "\xdf" + cyr << QStringLiteral("Расчёт \uFFFDРасчёт ");
        QTest::newRow("after a byte-order mark") << TextFile::utf8Bom() + "\xd0\x9a\xcf" << QStringLiteral("К\uFFFD");
        // The mark alone settles on UTF-8, even though not one valid character follows it.
        QTest::newRow("a mark and one bad byte") << TextFile::utf8Bom() + "\xcf" << QStringLiteral("\uFFFD");
    }
    void decodeDamagedUtf8()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        // The flag starts false, and is reset at each use, so only the decoder can set it.
        bool damaged = false;
        QCOMPARE(TextFile::decode(bytes, &damaged), text);
        QVERIFY(damaged);
        const QString path = file(QStringLiteral("damaged.txt"));
        QVERIFY(writeRaw(path, bytes));
        QString read, error;
        damaged = false;
        QVERIFY2(TextFile::read(path, read, &error, &damaged), qPrintable(error));
        QCOMPARE(read, text);
        QVERIFY(damaged);
    }

    void readMissingFileFails_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        // The reason column is the wording the message must end with for that case.
        QTest::newRow("missing file") << QStringLiteral("нет такого.txt") << QStringLiteral("файл не найден");
        QTest::newRow("a folder") << QStringLiteral("папка.txt") << QStringLiteral("это папка, а не файл");
    }
    void readMissingFileFails()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        QString text = QStringLiteral("untouched"), error;
        const QString path = file(name);
        // The folder row creates a directory under the file's name before the read.
        if (name == QStringLiteral("папка.txt"))
            QVERIFY(QDir().mkpath(path));
        QVERIFY(!TextFile::read(path, text, &error));
        QVERIFY2(error.startsWith(QStringLiteral("Не удалось")), qPrintable(error));
        // The path appears with native separators inside guillemets, followed by a colon and the
        // reason.
        QVERIFY(error.contains(QStringLiteral("«") + QDir::toNativeSeparators(path) + QStringLiteral("»: ") + reason));
        // A failed read leaves the caller's string untouched.
        QCOMPARE(text, QStringLiteral("untouched"));
    }

    // ---- atomic writes -------------------------------------------------------------------------

    void writeReplacesWholeAndLeavesNoTempFile()
    {
        const QString dir = file(QStringLiteral("replace"));
        const QString path = dir + QStringLiteral("/points.json");   // the folder is made on demand
        QString error;
        // The 100000-byte file comes first, so the shorter write that follows proves the old file
        // is replaced whole, not overwritten in place with its tail kept.
        QVERIFY2(atomicWrite(path, QByteArray(100000, 'x'), &error), qPrintable(error));
        QCOMPARE(readAll(path).size(), 100000);
        const QByteArray shorter = QStringLiteral("{\"короче\": 1}").toUtf8();
        QVERIFY2(atomicWrite(path, shorter, &error), qPrintable(error));
        QCOMPARE(readAll(path), shorter);
        // Empty data is accepted and leaves a zero-length file.
        QVERIFY(atomicWrite(path, QByteArray(), &error));
        QCOMPARE(readAll(path), QByteArray());
        // Hidden entries are listed too, so a leftover temporary file beside the target would show
        // up here.
        QCOMPARE(QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("points.json")});
    }

    void failedWriteKeepsOldFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");   // what the message says after the path
        // Each kind sets up one way for the write to fail. The reason is a fragment the message
        // must contain.
        QTest::newRow("folder is a file") << "folderIsFile" << "Не удалось создать папку";
        QTest::newRow("target is a folder") << "targetIsFolder" << "это папка, а не файл";
        QTest::newRow("no room for the temporary name") << "longName" << "файл не удалось создать";
        QTest::newRow("read-only folder") << "readOnly" << "нет прав на запись в папку";
    }
    void failedWriteKeepsOldFile()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        // Each kind gets its own folder so the before and after listings never mix.
        const QString dir = file(QStringLiteral("fail-") + kind);
        QVERIFY(QDir().mkpath(dir));
        const QByteArray old = QByteArray("old contents\r\n");
        QString target, keeper;   // keeper: a file that must come out unchanged
        // A regular file stands where the target's folder should be, so creating that folder
        // fails.
        if (kind == QLatin1String("folderIsFile")) {
            keeper = dir + QStringLiteral("/data");
            QVERIFY(writeRaw(keeper, old));
            target = keeper + QStringLiteral("/points.json");
        } else if (kind == QLatin1String("targetIsFolder")) {
            target = dir + QStringLiteral("/points.json");
            QVERIFY(QDir().mkpath(target));
            keeper = target + QStringLiteral("/inside.txt");
            QVERIFY(writeRaw(keeper, old));
        } else if (kind == QLatin1String("longName")) {
            // the target's own name fits the file system, the temporary one beside it does not
            target = dir + QLatin1Char('/') + QString(250, QLatin1Char('n'));
            // The target here is an existing file of 250 characters. Its old contents are what
            // must remain.
            keeper = target;
            QVERIFY(writeRaw(keeper, old));
        } else {
            target = dir + QStringLiteral("/points.json");
            keeper = target;
            QVERIFY(writeRaw(keeper, old));
            // The owner keeps read and search rights but loses write, so nothing new can be
            // created in the folder.
            QVERIFY(QFile::setPermissions(dir, QFile::ReadOwner | QFile::ExeOwner));
            if (QFileInfo(dir).isWritable() || QFile(dir + QStringLiteral("/probe")).open(QIODevice::WriteOnly)) {
                QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
                QFile::remove(dir + QStringLiteral("/probe"));
                QSKIP("permissions do not bind this user (root)");
            }
        }
        // The listing is taken after setup so that it includes the keeper. An unchanged listing
        // afterwards proves no temporary file was left behind.
        const QStringList before = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QString error;
        const bool ok = atomicWrite(target, QByteArray("new contents"), &error);
        // Write permission is restored before any check can return early, so the temporary folder
        // can still be removed.
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(!ok);
        QVERIFY2(error.startsWith(QStringLiteral("Не удалось")), qPrintable(error));
        QVERIFY2(error.contains(reason), qPrintable(error));
        // the system's own English never reaches the user: outside the quoted paths, no Latin
        QString outsidePaths = error;
        // Quoted paths are cut out first because they may contain Latin letters themselves. What
        // is left must contain none.
        outsidePaths.remove(QRegularExpression(QStringLiteral("«[^»]*»")));
        QVERIFY2(!outsidePaths.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))), qPrintable(error));
        QCOMPARE(readAll(keeper), old);
        QCOMPARE(QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
    }

    // A process killed between the link of QSaveFile's finished temporary file and its rename
    // leaves "<name>.XXXXXX" beside the intact target; the next save of that target removes it.
    // Names made by Qt's own temporary-file naming are leftovers; anything else stays.
    void writeRemovesItsOwnLeftovers_data()
    {
        // These files are expected to be present after the save, next to the target.
        QTest::addColumn<QStringList>("others");   // files that must survive the save
        QTest::newRow("no other files") << QStringList{};
        // The names vary in suffix length (five or seven), use a digit or a Cyrillic letter, lack
        // the dot, use another base name, or are the target itself. None of them may be taken for
        // a leftover.
        QTest::newRow("files that only look alike")
            << QStringList{QStringLiteral("points.json.bak-20260101-120000"), QStringLiteral("points.json.AbCdE"),
                           QStringLiteral("points.json.AbCdEfG"), QStringLiteral("points.json.AbC1Ef"),
                           QStringLiteral("points.json.AbCdЖf"), QStringLiteral("points.jsonXAbCdEf"),
                           QStringLiteral("other.json.AbCdEf"), QStringLiteral("points.json")};
        // These suffixes have six letters, but all in one case, while every leftover below mixes
        // capitals and small letters. They must survive.
        QTest::newRow("a user's own copies") << QStringList{QStringLiteral("points.json.backup"),
                                                            QStringLiteral("points.json.BACKUP")};
    }
    void writeRemovesItsOwnLeftovers()
    {
        QFETCH(QStringList, others);
        // A folder of its own keeps the final listing down to this test's files.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("points.json"));
        QVERIFY(writeRaw(path, "old"));
        // names as Qt's temporary-file naming gives them (six random capital and small letters)
        const QStringList leftovers = {QStringLiteral("points.json.qWeRtY"), QStringLiteral("points.json.Zxcvbn"),
                                       QStringLiteral("points.json.AAAAAb")};
        for (const QString &l : leftovers)
            QVERIFY(writeRaw(dir.filePath(l), "new"));
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("points.json.FoLdEr"))));   // a folder is never removed
        // The folder is added to the expected survivors.
        others << QStringLiteral("points.json.FoLdEr");
        // Survivors that are missing are created. The target is skipped because it already holds
        // "old".
        for (const QString &o : others)
            if (o != QLatin1String("points.json") && !QFileInfo::exists(dir.filePath(o)))
                QVERIFY(writeRaw(dir.filePath(o), "keep"));
        // a failed save of another target leaves this target's leftovers alone
        QVERIFY(!atomicWrite(dir.filePath(QStringLiteral("points.json.FoLdEr")), "x"));
        // The leftovers are all still there, so only a save of this very target cleans them.
        for (const QString &l : leftovers)
            QVERIFY2(QFileInfo::exists(dir.filePath(l)), qPrintable(l));

        QString error;
        // This successful save of the target is the step that removes its leftovers.
        QVERIFY2(atomicWrite(path, "fresh", &error), qPrintable(error));
        QCOMPARE(readAll(path), QByteArray("fresh"));
        // The expected set is the survivors plus the target. Duplicates are removed because one
        // row lists the target itself, and both lists are sorted so the comparison ignores
        // directory order.
        QStringList expected = others;
        expected << QStringLiteral("points.json");
        expected.removeDuplicates();
        expected.sort();
        QStringList now = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        now.sort();
        QCOMPARE(now, expected);
    }

    void backupAsideKeepsACopy()
    {
        const QString dir = file(QStringLiteral("backup"));
        QVERIFY(QDir().mkpath(dir));
        const QString path = dir + QStringLiteral("/points.json");
        QCOMPARE(backupAside(path), QString());   // nothing to keep

        // The bytes are broken JSON ending in a UTF-8 letter. The copy must hold exactly these
        // bytes, without parsing or re-encoding them.
        const QByteArray bytes = QByteArray("{ broken \xd0\x9a");
        QVERIFY(writeRaw(path, bytes));
        // The window is widened by a second on each side because the stamp in the name has only
        // whole-second precision.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        const QString first = backupAside(path);
        const QString second = backupAside(path);
        const QDateTime after = QDateTime::currentDateTime().addSecs(1);

        // The name is the target's name, then ".bak-", then an eight-digit and six-digit date-time
        // stamp, then an optional "-N" counter.
        const QRegularExpression name(QStringLiteral("^points\\.json\\.bak-(\\d{8}-\\d{6})(-(\\d+))?$"));
        QStringList stamps;
        for (const QString &copy : {first, second}) {
            QCOMPARE(QFileInfo(copy).absolutePath(), QFileInfo(path).absolutePath());
            const auto m = name.match(QFileInfo(copy).fileName());
            QVERIFY2(m.hasMatch(), qPrintable(copy));
            const QDateTime at = QDateTime::fromString(m.captured(1), QStringLiteral("yyyyMMdd-HHmmss"));
            QVERIFY(at.isValid());
            // The milliseconds of 'before' are dropped so it compares fairly with a stamp that has
            // none.
            QVERIFY(at >= before.addMSecs(-before.time().msec()) && at <= after);
            QCOMPARE(readAll(copy), bytes);
            stamps << m.captured(1);
        }
        QVERIFY(first != second);   // the second copy never overwrites the first
        // When both copies fall in the same second, the second copy's name is the first one with
        // "-2" appended.
        if (stamps[0] == stamps[1])
            QCOMPARE(second, first + QStringLiteral("-2"));
        QCOMPARE(readAll(path), bytes);   // the original stays where it was
    }
};

KV_TEST_MAIN(TestFiles)
#include "tst_files.moc"
