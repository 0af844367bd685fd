// Every kind of window with numbers typed by the user, driven the same way: a text typed into one
// field, the window's action pressed. A number as people write it ("6 005 100", "6 065 000,5",
// mils "15-00") must give what the plain form gives ("6005100", "1500"); a text that is not a
// number must be refused with a message naming the field and the text, computing and saving
// nothing and keeping what was typed.
#include "Dialogs.h"
#include "Numbers.h"
#include "TestSupport.h"
#include "algoritm.h"
#include "algoritm_dialogs.h"
#include "algoritm_polygon.h"
#include "doing.h"
#include "seting.h"
#include "uBurstDialog.h"
#include "uFormShape.h"
#include "uFormSpecial.h"
#include "uInputBuilder.h"
#include "uPointsManager.h"
#include "uResults.h"
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <tuple>

namespace {

// Every window in these runs reads and writes this one shared points store, which init and cleanup
// empty so that each row starts with no points.
TPointsManager &PM() { return TPointsManager::GetInstance(); }

// Builds a point record with a Cyrillic name decoded from UTF-8; the height is 100 unless given.
TPointRecord Pt(const char *name, TPointType type, double x, double y, double h = 100)
{
    TPointRecord p;
    // std::tie assigns the five fields from one tuple in a single statement; fields not named here
    // keep the record's defaults.
    std::tie(p.Name, p.PointType, p.X, p.Y, p.Height) = std::tuple(QString::fromUtf8(name), type, x, y, h);
    return p;
}

// Results are compared as text with four decimals, so 6000000.5 becomes "6000000.5000", the form a
// data row's check such as "X=6000000.5000" must match.
QString Num(double v) { return Numbers::fmt("%.4f", v); }

// What one press gave.
struct TRun {
    QMap<QString, QString> outcome;   // what was computed or saved; empty when nothing was
    bool kept = false;                // the typed text is still there to be corrected
};

// Types the text over what the field holds, as a user or a paste does.
void TypeInto(QLineEdit *edit, const QString &text)
{
    // Selecting everything first makes the insert replace the whole content rather than add to it,
    // so an empty text leaves the field empty.
    edit->selectAll();
    edit->insert(text);
}

// A saved point enters the outcome as its X, Y and H texts, so two runs agree only when all three
// match.
void AddPoint(TRun &run, const TPointRecord &p)
{
    run.outcome.insert(QStringLiteral("X"), Num(p.X));
    run.outcome.insert(QStringLiteral("Y"), Num(p.Y));
    run.outcome.insert(QStringLiteral("H"), Num(p.Height));
}

// ---- the windows ----------------------------------------------------------------------------

// The burst dialog over a post 5 km south of the target and a position 10 km south; its rows go
// to `rows`.
TBreakForm *OpenBurst(QList<TResultRow> &rows)
{
    // The loader below answers for ids 1, 3 and 4 only; for any other id it returns false and
    // hands back a default record.
    static const QMap<std::int32_t, TPointRecord> db{{1, Pt("КНП-1", ptKNP, 6000000, 5500000, 150)},
                                                     {3, Pt("ОП-1", ptOP, 5995000, 5500000, 120)},
                                                     {4, Pt("Цель-1", ptTarget, 6005000, 5500000, 170)}};
    // The three id lists name the post, position and target by the keys of db; every row the form
    // produces is appended to the caller's list through the second callback.
    return TBreakForm::ShowBreakForm(
        nullptr, {1}, {3}, {4},
        [](std::int32_t id, TPointRecord &p) {
            p = db.value(id);
            return db.contains(id);
        },
        [&rows](const TResultRow &row) { rows << row; });
}

// The burst dialog with the fields not under test holding a burst right on the target.
TRun Burst(const QString &field, const QString &text)
{
    TRun run;
    QList<TResultRow> rows;
    TBreakForm *f = OpenBurst(rows);
    // Index 1 is chosen in both the post and the position lists before anything is typed, so each
    // burst row solves against the same pair.
    f->FBreakKNP->setCurrentIndex(1);
    f->FBreakOP->setCurrentIndex(1);
    // Data rows name a field by its object name; this map turns that name into the edit to type
    // into.
    const QMap<QString, QLineEdit *> fields{{"FBreakHeightEdit", f->FBreakHeightEdit}, {"FBreakONEdit", f->FBreakONEdit},
                                            {"FBreakDistEdit", f->FBreakDistEdit},     {"FBreakAngleEdit", f->FBreakAngleEdit},
                                            {"FBreakXEdit", f->FBreakXEdit},           {"FBreakYEdit", f->FBreakYEdit}};
    // The switch is clicked only when X or Y is under test, so every other row runs with the
    // switch as the form opens.
    if (field == QLatin1String("FBreakXEdit") || field == QLatin1String("FBreakYEdit"))
        f->FBreakSwitch->click();
    // The baseline is typed into distance, X and Y in every row; the field under test is typed
    // last, so its text replaces any baseline value.
    TypeInto(f->FBreakDistEdit, QStringLiteral("5000"));
    TypeInto(f->FBreakXEdit, QStringLiteral("6005000"));
    TypeInto(f->FBreakYEdit, QStringLiteral("5500000"));
    QLineEdit *edit = fields.value(field);
    TypeInto(edit, text);
    f->btnSolve->click();
    // Keys from all rows are merged, with a later row overwriting an earlier one. The time column
    // is dropped, since it can differ between the typed run and the plain run and would break the
    // map comparison.
    for (const TResultRow &row : std::as_const(rows))
        for (const auto &[key, value] : row)
            if (key != QLatin1String("Время"))
                run.outcome.insert(key, value);
    // Kept means the edit still holds exactly the text that was typed after the solve.
    run.kept = edit->text() == text;
    delete f;
    return run;
}

// "++ Полярная" of the assessment window: the new target's place.
TRun Polar(const QString &field, const QString &text)
{
    // The post is added to the store and selected before the polar window opens, so the new target
    // is placed from it.
    TRun run;
    Talgoritms w;
    w.FSelectedKNPIDs = {PM().AddPoint(Pt("КНП-1", ptKNP, 6000000, 5500000, 150))};
    w.btnTargetPolar->click();
    // The guarded pointer becomes null if the polar form is destroyed by the calculation, which
    // the kept check below relies on.
    QPointer<TPolarForm> form = w.FPolarForm;
    QLineEdit *edit = field == QLatin1String("FPolarDistEdit") ? form->FPolarDistEdit : form->FPolarAngleEdit;
    TypeInto(edit, text);
    form->btnCalc->click();
    // The post is the only point before the calculation, so a second point can only be the new
    // target, and its place becomes the outcome.
    if (PM().GetAllPoints().size() == 2)
        AddPoint(run, PM().GetAllPoints().last());
    // The short-circuit keeps the edit from being read once its form is gone; a closed form counts
    // as not kept.
    run.kept = form && edit->text() == text;
    return run;
}

// "+ Добавить" of the posts: four questions; the others are answered "0". A refused answer is
// asked again, which this script leaves unanswered: the point is abandoned.
TRun NewPoint(const QString &field, const QString &text, Dialogs::DialogScript &script)
{
    // Answers are queued in the order the questions come: the name "Т-1" first, then X, Y and
    // height. The field under test gets the typed text, and every other question gets "0".
    const QStringList prompts{QStringLiteral("X (м):"), QStringLiteral("Y (м):"), QStringLiteral("Высота (м):")};
    script.inputs = {QStringLiteral("Т-1")};
    for (const QString &p : prompts)
        script.inputs << (p == field ? text : QStringLiteral("0"));
    TRun run;
    Talgoritms w;
    w.btnKNPAdd->click();
    // With an empty store, exactly one point means the answers were accepted and the point was
    // saved.
    if (PM().GetAllPoints().size() == 1)
        AddPoint(run, PM().GetAllPoints().first());
    // A refused answer is asked again, so its prompt appears twice among the recorded input
    // questions; once means it was accepted.
    run.kept = script.texts(QStringLiteral("input")).count(field) == 2;
    return run;
}

// The zone question after posts in zones 4 and 5 were chosen with a position.
TRun Zone(const QString &, const QString &text, Dialogs::DialogScript &script)
{
    // Only one answer is queued, so a refusal followed by the repeated question finds nothing to
    // answer.
    script.inputs = {text};
    PM().AddPoint(Pt("КНП-З", ptKNP, 6000000, 4800000, 150));
    PM().AddPoint(Pt("КНП-В", ptKNP, 6000000, 5300000, 160));
    // The position's id is kept because it is the only point selected in the window before the
    // posts are chosen.
    const std::int32_t op = PM().AddPoint(Pt("ОП-1", ptOP, 5990000, 5310000));
    TRun run;
    Talgoritms w;
    w.FSelectedOPIDs = {op};
    w.btnKNPSelectClick();
    QListWidget *list = w.FSelectionForm->FSelectionListBox;
    // Each post entry is tapped at the centre of its row through the list's viewport, as a finger
    // would, so both posts are selected.
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text().startsWith(QStringLiteral("КНП")))
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(i)).center());
    w.FSelectionForm->btnOK->click();
    // The store holds three points beforehand, so a fourth appears only when the zone answer was
    // accepted; its zone number and name are recorded.
    if (PM().GetAllPoints().size() == 4) {
        run.outcome.insert(QStringLiteral("Zone"), QString::number(PM().GetAllPoints().last().Zone));
        run.outcome.insert(QStringLiteral("Name"), PM().GetAllPoints().last().Name);
    }
    // Two input questions mean the zone question was asked again after a refusal.
    run.kept = script.texts(QStringLiteral("input")).size() == 2;
    return run;
}

// The assessment window's polygon of four corners (degrees).
TRun Polygon(const QString &field, const QString &text)
{
    // The values are latitude and longitude pairs: corner k takes entries 2k and 2k+1, so corner 2
    // is "55.76", "37.60".
    const QStringList corners{"55.75", "37.61", "55.76", "37.62", "55.76", "37.60", "55.74", "37.60"};
    TRun run;
    Talgoritms w;
    w.FBtnCreatePolygon->click();
    QPointer<TPolygonDialog> d = w.FPolygonDialog;
    QLineEdit *edit = nullptr;
    // Every corner is filled directly with setText. The edit under test is the one whose name,
    // built as "FEdtX[k]" or "FEdtY[k]", equals the field, and edit stays null unless some row
    // matches.
    for (int k = 0; k < 4; ++k) {
        d->FEdtX[k]->setText(corners[2 * k]);
        d->FEdtY[k]->setText(corners[2 * k + 1]);
        if (field == QStringLiteral("FEdtX[%1]").arg(k))
            edit = d->FEdtX[k];
        if (field == QStringLiteral("FEdtY[%1]").arg(k))
            edit = d->FEdtY[k];
    }
    TypeInto(edit, text);
    d->FBtnOK->click();
    // Only the first polygon is read, each corner under its index as "lat lon" with four decimals.
    if (!w.FPolygonList.empty())
        for (int k = 0; k < w.FPolygonList.front().Points.size(); ++k) {
            const TGeoPoint &p = w.FPolygonList.front().Points[k];
            run.outcome.insert(QString::number(k), Num(p.Lat) + QLatin1Char(' ') + Num(p.Lon));
        }
    // The guarded pointer turns null if the dialog was destroyed by OK; a closed dialog counts as
    // not kept.
    run.kept = d && edit->text() == text;
    return run;
}

// The settings' points editor.
TRun PointsEditor(const QString &field, const QString &text)
{
    TRun run;
    Tsettings w;
    // The name and all three numbers get valid values first, so only the field overwritten below
    // can cause a refusal.
    const QMap<QString, QLineEdit *> fields{{"edX", w.edX}, {"edY", w.edY}, {"edHeight", w.edHeight}};
    TypeInto(w.edName, QStringLiteral("КНП-1"));
    TypeInto(w.edX, QStringLiteral("6065000"));
    TypeInto(w.edY, QStringLiteral("7412345"));
    TypeInto(w.edHeight, QStringLiteral("10"));
    QLineEdit *edit = fields.value(field);
    TypeInto(edit, text);
    w.btnSavePoint->click();
    // Exactly one point in the emptied store means the save went through.
    if (PM().GetAllPoints().size() == 1)
        AddPoint(run, PM().GetAllPoints().first());
    run.kept = edit->text() == text;
    return run;
}

// The map's "Фигура с центром".
TRun Shape(const QString &, const QString &text)
{
    TRun run;
    // The guarded pointer follows the form in case it destroys itself during OK; delete on a null
    // pointer then does nothing.
    QPointer<TFormShape> f = new TFormShape;
    f->SetCenter({55.75, 37.62});
    TypeInto(f->FEdtRadius, text);
    // The outcome is filled only from OnClose, which is set before OK. A run in which the form
    // does not call it leaves the outcome empty.
    f->OnClose = [&run](TFormShape *s) { run.outcome.insert(QStringLiteral("Radius"), Num(s->Radius())); };
    f->FBtnOk->click();
    run.kept = f && f->FEdtRadius->text() == text;
    delete f;
    return run;
}

// The map's "Специальные объекты": a sector for the distance and angles, a zone for a vertex.
TRun Special(const QString &field, const QString &text)
{
    TRun run;
    QPointer<TFormSpecial> f = new TFormSpecial;
    f->SetBasePoint({55.75, 37.62});
    // Only rows naming the vertex fields Lat2 or Lon2 switch the form to a zone; distance and
    // angle rows use a sector.
    const bool vertex = field.startsWith(QLatin1String("Lat")) || field.startsWith(QLatin1String("Lon"));
    f->FCBoxType->setCurrentIndex(vertex ? stZone : stSector);
    // Any field not named before falls through to the longitude of the second vertex, which is
    // where "Lon2" rows land.
    QLineEdit *edit = field == QLatin1String("FEdtDistance") ? f->FEdtDistance
                    : field == QLatin1String("FEdtAngle1")   ? f->FEdtAngle1
                    : field == QLatin1String("FEdtAngle2")   ? f->FEdtAngle2
                    : field == QLatin1String("Lat2")         ? f->FPointEdits[1].Lat
                                                             : f->FPointEdits[1].Lon;
    TypeInto(edit, text);
    f->OnClose = [&run](TFormSpecial *s) {
        run.outcome.insert(QStringLiteral("Distance"), Num(s->Distance()));
        run.outcome.insert(QStringLiteral("Start"), Num(s->StartAngle()));
        run.outcome.insert(QStringLiteral("End"), Num(s->EndAngle()));
        for (const TGeoPoint &p : s->Points())
            run.outcome.insert(QStringLiteral("Vertex %1").arg(run.outcome.size()), Num(p.Lat) + QLatin1Char(' ') + Num(p.Lon));
    };
    f->FBtnOk->click();
    run.kept = f && edit->text() == text;
    delete f;
    return run;
}

// The fire-control task window: the rangefinder task, or the trench task for its groups and base.
TRun Task(const QString &field, const QString &text, Dialogs::DialogScript &script)
{
    TRun run;
    Tdoings w;
    // Fields beginning with "G" or "Base" belong to the trench task, opened with 3 pairs; every
    // other field belongs to the rangefinder task.
    const bool trench = field.startsWith(QLatin1String("G")) || field.startsWith(QLatin1String("Base"));
    if (trench)
        w.OpenTask(QStringLiteral("2Р_3"), QStringLiteral("   – Траншея (3 пары)"), 3);
    else
        w.OpenTask(QStringLiteral("1R_Range"), QStringLiteral("   – Дальномер"), 0);
    QMap<QString, QLineEdit *> fields;
    // Edits are found by the tag the input builder gave them. The base point edits are added only
    // when the opened task created them.
    for (QLineEdit *e : std::as_const(w.FInputEdits))
        fields.insert(TInputBuilder::TagOf(e), e);
    if (w.FBaseXEdit) {
        fields.insert(QStringLiteral("BaseX"), w.FBaseXEdit);
        fields.insert(QStringLiteral("BaseY"), w.FBaseYEdit);
        fields.insert(QStringLiteral("BaseH"), w.FBaseHEdit);
    }
    // Every field of the chosen task that is not under test gets a valid value, typed in the same
    // way as the field under test.
    const QMap<QString, QString> start = trench
        ? QMap<QString, QString>{{"BaseX", "6000000"}, {"BaseY", "5500000"}, {"G1_D", "2000"}, {"G1_Alpha", "100"},
                                 {"G1_Front", "20"}, {"G2_D", "2100"}, {"G2_Alpha", "150"}, {"G2_Front", "30"}}
        : QMap<QString, QString>{{"D", "1000"}, {"M", "10"}, {"Alpha", "1500"}, {"Xknp", "0"}, {"Yknp", "0"}, {"Hknp", "100"}};
    for (auto it = start.cbegin(); it != start.cend(); ++it)
        TypeInto(fields.value(it.key()), it.value());
    QLineEdit *edit = fields.value(field);
    TypeInto(edit, text);
    // The text is read back here because the field's filter may already have altered it while it
    // was typed.
    const QString typed = edit->text();   // as the field's filter left it
    w.btnSolve->click();
    // Every message is stored under the same key, so only the last one remains as the report.
    for (const QString &m : script.texts(QStringLiteral("message")))
        run.outcome.insert(QStringLiteral("Report"), m);
    // Kept needs both: the filter left the text exactly as typed, and the solve did not change it
    // afterwards.
    run.kept = edit->text() == typed && typed == text;
    return run;
}

// Any window name not listed goes to the task window, which is how the "task" rows arrive.
TRun Run(const QString &window, const QString &field, const QString &text, Dialogs::DialogScript &script)
{
    if (window == QLatin1String("burst"))
        return Burst(field, text);
    if (window == QLatin1String("polar"))
        return Polar(field, text);
    if (window == QLatin1String("new point"))
        return NewPoint(field, text, script);
    if (window == QLatin1String("zone"))
        return Zone(field, text, script);
    if (window == QLatin1String("polygon"))
        return Polygon(field, text);
    if (window == QLatin1String("points editor"))
        return PointsEditor(field, text);
    if (window == QLatin1String("shape"))
        return Shape(field, text);
    if (window == QLatin1String("special"))
        return Special(field, text);
    return Task(field, text, script);
}

QString Refused(const QString &name, const QString &text)
{
    // The refusal must quote the field's label and the typed text exactly, inside guillemets.
    return QStringLiteral("Поле «%1»: «%2» — не число.").arg(name, text);
}

} // namespace

// FDir lives as long as the test object, so the points file stays in one temporary folder for
// every row.
class TestNumberFields : public QObject
{
    Q_OBJECT
    QTemporaryDir FDir;

private slots:
    void init()
    {
        // nothing saved by an earlier row is loaded again: this test's own documents emptied
        const QDir docs = QFileInfo(Results::FullDataFileName()).dir();
        for (const QString &f : docs.entryList(QDir::Files))
            QFile::remove(docs.filePath(f));
        QFile::remove(Results::AutosaveFileName());
        // The points file is set before the store is cleared, so the clearing applies to this
        // test's own file.
        PM().SetFileName(FDir.filePath(QStringLiteral("points.json")));
        PM().ClearPoints();
    }
    void cleanup() { PM().ClearPoints(); }

    // window, field, what is typed; then either the plain text that must give the same result
    // (and, where it matters, one value of that result), or the refusal message.
    void typedNumber_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("check");     // "key=value" of the result, or empty
        QTest::addColumn<QString>("refusal");   // the message when refused, else empty
        // Grouping is tried with a no-break space and a thin space as well as a plain space.
        const QString nbsp = QStringLiteral("\u00A0"), thin = QStringLiteral("\u2009");

        // the burst typed with its digits grouped is graded as the burst it is, not as 0 / 0
        QTest::newRow("burst X grouped") << "burst" << "FBreakXEdit" << "6 005 100" << "6005100" << "Оценка Д=отл" << "";
        QTest::newRow("burst Y grouped") << "burst" << "FBreakYEdit" << "5 500 000" << "5500000" << "Оценка У=отл" << "";
        QTest::newRow("burst X grouped, comma") << "burst" << "FBreakXEdit" << "6" + nbsp + "005" + nbsp + "100,5" << "6005100.5"
                                                << "X разрыва=6005100.50" << "";
        QTest::newRow("burst height blank") << "burst" << "FBreakHeightEdit" << "" << "0" << "" << "";
        QTest::newRow("burst main direction mils") << "burst" << "FBreakONEdit" << "15-00" << "1500" << "" << "";
        QTest::newRow("burst angle mils") << "burst" << "FBreakAngleEdit" << "-0-20" << "-20" << "" << "";
        QTest::newRow("burst distance grouped") << "burst" << "FBreakDistEdit" << "5" + thin + "100" << "5100" << "" << "";
        QTest::newRow("burst Y letter O") << "burst" << "FBreakYEdit" << "5 5OO 000" << "" << ""
                                          << Refused("Y разрыва", "5 5OO 000");
        QTest::newRow("burst angle half mils notation") << "burst" << "FBreakAngleEdit" << "15-0" << "" << ""
                                                        << Refused("Угол до разрыва", "15-0");
        QTest::newRow("burst distance blank") << "burst" << "FBreakDistEdit" << " " << "" << ""
                                              << "Поле «Дальность до разрыва» не заполнено — введите число.";

        // the polar angle in officers' notation: 15-00 is east, not north
        QTest::newRow("polar angle 15-00") << "polar" << "FPolarAngleEdit" << "15-00" << "1500" << "Y=5501000.0000" << "";
        QTest::newRow("polar distance grouped") << "polar" << "FPolarDistEdit" << "1 250,5" << "1250.5" << "" << "";
        QTest::newRow("polar angle words") << "polar" << "FPolarAngleEdit" << "пятнадцать" << "" << ""
                                           << Refused("У (д.у.)", "пятнадцать");

        QTest::newRow("new point X grouped") << "new point" << "X (м):" << "6 000 000,5" << "6000000.5" << "X=6000000.5000" << "";
        QTest::newRow("new point height not a number") << "new point" << "Высота (м):" << "12abc" << "" << ""
                                                       << Refused("Высота", "12abc");
        QTest::newRow("zone blanks around") << "zone" << "" << " 5 " << "5" << "Zone=5" << "";
        QTest::newRow("zone not a number") << "zone" << "" << "пять" << "" << "" << Refused("Номер зоны", "пять");

        QTest::newRow("polygon comma") << "polygon" << "FEdtY[2]" << "37,605" << "37.605" << "" << "";
        QTest::newRow("polygon two points") << "polygon" << "FEdtX[1]" << "55.7.6" << "" << "" << Refused("Точка 2 X", "55.7.6");

        QTest::newRow("points editor grouped") << "points editor" << "edX" << "6 000 000" << "6000000" << "X=6000000.0000" << "";
        QTest::newRow("points editor comma") << "points editor" << "edHeight" << "-12,75" << "-12.75" << "" << "";
        QTest::newRow("points editor groups of two") << "points editor" << "edY" << "74 12 345" << "" << ""
                                                     << Refused("Y (м)", "74 12 345");

        QTest::newRow("shape radius grouped") << "shape" << "FEdtRadius" << "12 500" << "12500" << "Radius=12500.0000" << "";
        QTest::newRow("shape radius blank") << "shape" << "FEdtRadius" << "" << "100" << "" << "";
        QTest::newRow("shape radius unit") << "shape" << "FEdtRadius" << "1,5км" << "" << "" << Refused("Радиус (м)", "1,5км");

        QTest::newRow("special distance grouped") << "special" << "FEdtDistance" << "2 500" << "2500" << "" << "";
        QTest::newRow("special end angle comma") << "special" << "FEdtAngle2" << "10,25" << "10.25" << "" << "";
        QTest::newRow("special start angle sign twice") << "special" << "FEdtAngle1" << "--30" << "" << ""
                                                        << Refused("Начальный угол (°)", "--30");
        QTest::newRow("special vertex comma") << "special" << "Lat2" << "55,9" << "55.9" << "" << "";
        QTest::newRow("special vertex words") << "special" << "Lon2" << "37 в.д." << "" << ""
                                              << Refused("Lon (точка 2)", "37 в.д.");

        QTest::newRow("task angle mils") << "task" << "Alpha" << "15-00" << "1500" << "" << "";
        QTest::newRow("task angle small divisions") << "task" << "M" << "0-50" << "50" << "" << "";
        QTest::newRow("task distance comma") << "task" << "D" << "1000,5" << "1000.5" << "" << "";
        QTest::newRow("task angle cut short") << "task" << "Alpha" << "15-0" << "" << ""
                                              << Refused("Дирекционный угол α (дел. угл.)", "15-0");
        QTest::newRow("task distance sign only") << "task" << "D" << "-" << "" << "" << Refused("Дальность до цели Д (м)", "-");
        QTest::newRow("task trench angle mils") << "task" << "G1_Alpha" << "1-00" << "100" << "" << "";
        QTest::newRow("task trench front refused") << "task" << "G2_Front" << "0-5" << "" << ""
                                                   << Refused("Фронт, дел (траншея 2)", "0-5");
        QTest::newRow("task base point grouped") << "task" << "BaseX" << "6 000 000,5" << "6000000.5" << "" << "";
    }
    void typedNumber()
    {
        QFETCH(QString, window);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, plain);
        QFETCH(QString, check);
        QFETCH(QString, refusal);
        TRun run;
        QStringList errors;
        {
            // The script exists only for the typed run; closing this scope ends it before the
            // plain run gets a script of its own.
            Dialogs::DialogScript script;
            run = Run(window, field, typed, script);
            errors = script.texts(QStringLiteral("error"));
        }
        if (!refusal.isEmpty()) {
            // A refusal must produce exactly one error, with exactly this text.
            QCOMPARE(errors, QStringList{refusal});
            QVERIFY2(run.outcome.isEmpty(), "nothing may be computed or saved");
            QVERIFY2(run.kept, "the typed text stays to be corrected");
            return;
        }
        QCOMPARE(errors, QStringList());
        QVERIFY(!run.outcome.isEmpty());
        if (!check.isEmpty()) {
            // The check splits at the first '=': "Оценка Д=отл" gives the key "Оценка Д" and the
            // value "отл".
            const qsizetype eq = check.indexOf(QLatin1Char('='));
            QCOMPARE(run.outcome.value(check.left(eq)), check.mid(eq + 1));
        }
        // Clearing again makes the plain run start from the same empty store and documents.
        // Otherwise a point saved by the typed run would break checks that expect exactly one
        // point, such as the points editor's.
        init();
        Dialogs::DialogScript script;
        const TRun reference = Run(window, field, plain, script);
        // The whole outcome must match, not only the checked value, so grouping and commas give
        // exactly what the plain number gives.
        QCOMPARE(run.outcome, reference.outcome);
    }

    // A coordinate as people write it shows whole, at the narrowest window, in the fields that
    // take coordinates.
    void longNumbersShowWhole_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("field");
        QTest::newRow("special vertex latitude") << "special" << "Lat";
        QTest::newRow("special vertex longitude") << "special" << "Lon";
        QTest::newRow("burst X") << "burst" << "X";
        QTest::newRow("points editor X") << "points editor" << "X";
        QTest::newRow("polar distance") << "polar" << "D";
        QTest::newRow("task base X") << "task" << "BaseX";
        QTest::newRow("task post X") << "task" << "Xknp";
    }
    void longNumbersShowWhole()
    {
        QFETCH(QString, window);
        QFETCH(QString, field);
        // The same number is used for every row: groups of three digits and a decimal comma.
        const QString number = QStringLiteral("6 065 000,55");
        // The owner frees the window when the row ends, even when a check fails early.
        std::unique_ptr<QWidget> owner;
        QWidget *top = nullptr;
        QLineEdit *edit = nullptr;
        QList<TResultRow> rows;
        if (window == QLatin1String("special")) {
            auto *f = new TFormSpecial;
            owner.reset(f);
            top = f;
            // The first vertex's edits are measured, which are present whatever type of object is
            // chosen.
            edit = field == QLatin1String("Lat") ? f->FPointEdits[0].Lat : f->FPointEdits[0].Lon;
        } else if (window == QLatin1String("burst")) {
            TBreakForm *f = OpenBurst(rows);
            owner.reset(f);
            top = f;
            // The switch is clicked so the X edit measured below is the one in use.
            f->FBreakSwitch->click();
            edit = f->FBreakXEdit;
        } else if (window == QLatin1String("points editor")) {
            auto *w = new Tsettings;
            owner.reset(w);
            top = w;
            edit = w->edX;
        } else if (window == QLatin1String("task")) {
            auto *w = new Tdoings;
            owner.reset(w);
            top = w;
            if (field == QLatin1String("BaseX")) {
                w->OpenTask(QStringLiteral("2Р_3"), QStringLiteral("   – Траншея (3 пары)"), 3);
                edit = w->FBaseXEdit;
            } else {
                w->OpenTask(QStringLiteral("1R_Range"), QStringLiteral("   – Дальномер"), 0);
                // The edit whose tag equals the field is chosen; if no tag matches, edit stays
                // null.
                for (QLineEdit *e : std::as_const(w->FInputEdits))
                    if (TInputBuilder::TagOf(e) == field)
                        edit = e;
            }
        } else {
            // The remaining window is the polar form. The assessment window owns it, and the form
            // is what gets resized and measured.
            auto *w = new Talgoritms;
            owner.reset(w);
            w->FSelectedKNPIDs = {PM().AddPoint(Pt("КНП-1", ptKNP, 6000000, 5500000))};
            w->btnTargetPolar->click();
            top = w->FPolarForm;
            edit = w->FPolarForm->FPolarDistEdit;
        }
        // 360×640 is the narrowest size measured; the text must still fit at this width.
        top->resize(360, 640);
        top->show();
        QVERIFY(QTest::qWaitForWindowExposed(top));
        edit->setText(number);
        // Pending events are handled so the layout has placed the edit before it is measured.
        QCoreApplication::processEvents();
        // The text area is worked out the way the style lays out a line edit: the frame width
        // counts only when the edit has a frame, and the edit's own text margins are then removed.
        QStyleOptionFrame opt;
        opt.initFrom(edit);
        opt.rect = edit->rect();
        opt.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, edit) : 0;
        const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &opt, edit)
                                   .marginsRemoved(edit->textMargins());
        const int needed = edit->fontMetrics().horizontalAdvance(number) + 4;   // the edit's own 2 px each side
        // On failure, the message gives both widths: the room available and the room the text
        // needs.
        QVERIFY2(contents.width() >= needed, qPrintable(QStringLiteral("%1 px for %2 px").arg(contents.width()).arg(needed)));
        // The font must be at least 11 px, so the width check cannot pass just because the font
        // was shrunk.
        QVERIFY(QFontInfo(edit->font()).pixelSize() >= 11);
    }
};

KV_TEST_MAIN(TestNumberFields)
#include "tst_numberfields.moc"
