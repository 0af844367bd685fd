/*
 * Checks TInputBuilder, which builds a task's input rows into a scroll area, through a Panel that
 * owns that area and the lists and pointer slots the builder fills. Each test builds one task with
 * CreateInputFieldsForTask and then reads the result back: fields by the tag that TagOf returns,
 * labels through LabelFor, and the coordinate selectors through the builder's combo accessors. The
 * checks cover the order of rows, how numeric fields filter typed and pasted text, the layout at a
 * width of 410, how the selectors relabel the coordinate fields and ignore the wheel, and how a
 * second build or ClearInputPanel removes the earlier rows.
 */
#include "TestSupport.h"
#include "uInputBuilder.h"
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QScrollBar>
#include <QWheelEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QtTest>

// A bare panel with the window's lists and slots, as the task window hands them to the builder.
struct Panel {
    // Holds the built panel; the tests reach the panel through scroll.widget(), which must still
    // exist after ClearInputPanel.
    QScrollArea scroll;
    // The builder fills these lists, which the tests read after each build: edits holds the value
    // fields in row order, and groups gets one entry per group (five for 2Р_5 with a count of 5).
    QList<QWidget *> containers, groups;
    QList<QLabel *> labels;
    QList<QLineEdit *> edits;
    // Null until a build sets them: nameEdit gets the field tagged CalcName, and for 2Р_5 bx and
    // bh get the fields tagged BaseX and BaseH, which stay out of edits.
    QLineEdit *nameEdit = nullptr, *bx = nullptr, *by = nullptr, *bh = nullptr;
    QLabel *nameLabel = nullptr;
    // Declared after every member it is handed, because members are initialised in declaration
    // order; placed above them, it would receive members that are not yet built.
    TInputBuilder builder{&scroll, containers, groups, labels, edits, nameEdit, nameLabel, bx, by, bh};
    // Tags of the value fields in the order of edits, which is the order the rows were built;
    // rowSequences compares this list as a whole.
    QStringList keys() const
    {
        QStringList k;
        for (QLineEdit *e : edits)
            k << TInputBuilder::TagOf(e);
        return k;
    }
    // Returns the first field with the tag, or nullptr when there is none; nextTaskReplacesRows
    // relies on the null to show that a key of the previous task is gone.
    QLineEdit *edit(const QString &key) const
    {
        for (QLineEdit *e : edits)
            if (TInputBuilder::TagOf(e) == key)
                return e;
        return nullptr;
    }
};

class TestInputBuilder : public QObject
{
    Q_OBJECT
private slots:
    // When the text is set at once, only the prefix before the first refused character is kept:
    // "-1.5.2" keeps "-1.5" because the second point is refused and everything after it is lost.
    // The rows show that one leading minus and one decimal separator are accepted, either a point
    // or a comma but not both. Blanks, letters and exponents are refused.
    void numericFilter_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("letter cuts") << "12a" << "12";
        QTest::newRow("second point") << "-1.5.2" << "-1.5";
        QTest::newRow("inner minus") << "3-4" << "3";
        QTest::newRow("second comma") << "1,5,0" << "1,5";
        QTest::newRow("comma kept") << "0,25" << "0,25";
        QTest::newRow("point then comma") << "1.2,3" << "1.2";
        QTest::newRow("leading minus") << "-7" << "-7";
        QTest::newRow("double minus") << "--7" << "-";
        QTest::newRow("blank cuts") << "12 3" << "12";
        QTest::newRow("exponent cut") << "1e5" << "1";
        QTest::newRow("empty") << "" << "";
    }
    void numericFilter()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        Panel p;
        p.builder.CreateInputFieldsForTask(QStringLiteral("1R_Range"), 0);
        // D of 1R_Range is a numeric field, so its filter is the one these rows exercise.
        QLineEdit *d = p.edit(QStringLiteral("D"));
        QVERIFY(d);
        d->setText(typed);   // pasted or set at once
        QCOMPARE(d->text(), kept);
    }

    // When typed key by key, a refused key is skipped but the keys after it still arrive, unlike
    // setText, where the first refused character cuts the rest. In "-12a,5.x7-" the a, the point
    // after the comma, the x and the trailing minus are dropped, which leaves "-12,57".
    void typedKeysAreFilteredOneByOne()
    {
        Panel p;
        p.builder.CreateInputFieldsForTask(QStringLiteral("1R_Range"), 0);
        QLineEdit *d = p.edit(QStringLiteral("D"));
        QTest::keyClicks(d, QStringLiteral("-12a,5.x7-"));   // each refused key is dropped as it comes
        QCOMPARE(d->text(), QStringLiteral("-12,57"));
    }

    // Shots of 1БП takes free text, so semicolons, blanks and letters pass through unchanged.
    void textFieldsAreNotFiltered()
    {
        Panel p;
        p.builder.CreateInputFieldsForTask(QStringLiteral("1БП"), 0);
        QLineEdit *shots = p.edit(QStringLiteral("Shots"));
        shots->setText(QStringLiteral("1,2; 0,8 x"));
        QCOMPARE(shots->text(), QStringLiteral("1,2; 0,8 x"));
    }

    // Each row names a task, the tags of its value fields in build order, and how many information
    // lines go into labels. For 3БП_СН the 17 fixed keys are followed by 16 angle keys built
    // below, 33 in all.
    void rowSequences_data()
    {
        QTest::addColumn<QString>("task");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<int>("infoLines");
        QTest::newRow("1R_Range") << "1R_Range" << QStringList{"D", "M", "Alpha", "Xknp", "Yknp", "Hknp"} << 0;
        QTest::newRow("1R_Stop") << "1R_Stop"
                                 << QStringList{"TimeSec", "SoundSpeed", "M", "Alpha", "Xknp", "Yknp", "Hknp"} << 0;
        QTest::newRow("2TG_Oriented_OP") << "2TG_Oriented_OP"
                                         << QStringList{"X1", "Y1", "Alpha1", "X2", "Y2", "Alpha2", "AlphaPan", "DistPan",
                                                        "MainDir", "NavX", "NavY"} << 2;
        QTest::newRow("2TG_ShortBase") << "2TG_ShortBase" << QStringList{"X0", "Y0", "Alpha", "BaseLen", "BaseAngle"} << 2;
        QTest::newRow("2TG_Traverse_OP") << "2TG_Traverse_OP"
                                         << QStringList{"X0", "Y0", "Dir0", "Angle1", "Dist1", "Angle2", "Dist2", "Angle3",
                                                        "Dist3", "Angle4", "Dist4", "Angle5", "Dist5", "MainDir", "NavX", "NavY"}
                                         << 2;
        QTest::newRow("2МП") << "2МП" << QStringList{"CalcDate", "CalcTime", "Hmp", "Pressure", "Temp", "WindDirDeg", "WindSpeed"} << 1;
        QTest::newRow("3МП_ВР") << "3МП_ВР" << QStringList{"CalcDate", "CalcTime", "Hmp", "Pressure", "Temp", "WindDirDel", "BulletDrift"} << 1;
        QTest::newRow("ZoneConvert") << "ZoneConvert" << QStringList{"ZoneX", "ZoneY"} << 1;
        QStringList sn = {"Xl", "Yl", "Xr", "Yr", "Xop", "Yop", "ProjectileType", "ChargeID_osn", "ChargeID_sost", "DeltaXv0",
                          "Charge", "AimRange", "Elevation", "TempCharge_osn", "TempCharge_sost", "WeightSign_osn", "WeightSign_sost"};
        // All four _osn pairs come before the _sost ones, left before right for each number:
        // AlphaL1_osn, AlphaR1_osn, AlphaL2_osn and so on up to AlphaR4_sost.
        for (const char *sfx : {"_osn", "_sost"})
            for (int i = 1; i <= 4; ++i)
                sn << QStringLiteral("AlphaL%1%2").arg(i).arg(QLatin1String(sfx)) << QStringLiteral("AlphaR%1%2").arg(i).arg(QLatin1String(sfx));
        QTest::newRow("3БП_СН") << "3БП_СН" << sn << 3;
    }
    // Besides the order, every task gets the name field with its label and placeholder text. The
    // name field is not in edits, since no keys list contains CalcName.
    void rowSequences()
    {
        QFETCH(QString, task);
        QFETCH(QStringList, keys);
        QFETCH(int, infoLines);
        Panel p;
        p.builder.CreateInputFieldsForTask(task, 0);
        QCOMPARE(p.keys(), keys);
        QCOMPARE(p.labels.size(), infoLines);
        QVERIFY(p.nameEdit);
        QCOMPARE(TInputBuilder::TagOf(p.nameEdit), QStringLiteral("CalcName"));
        QCOMPARE(p.nameLabel->text(), QStringLiteral("Имя расчёта:"));
        QCOMPARE(p.nameEdit->placeholderText(), QStringLiteral("Если пусто — будет «Расчёт N»"));
        // Keys starting with Calc (the date and time rows) are skipped, so LabelFor is not asked
        // for them here.
        for (const QString &k : keys)
            if (!k.startsWith(QLatin1String("Calc")))
                QVERIFY2(!TInputBuilder::LabelFor(task, k).isEmpty(), qPrintable(k));
    }

    void panelFitsTheWindow_data()
    {
        QTest::addColumn<QString>("task");
        QTest::newRow("2БП_ДАК") << "2БП_ДАК";
        QTest::newRow("2БП_СН") << "2БП_СН";
        QTest::newRow("2TG_ShortBase_OP") << "2TG_ShortBase_OP";
        QTest::newRow("2TG_Angles_OP") << "2TG_Angles_OP";
        QTest::newRow("1R_Range") << "1R_Range";
        QTest::newRow("3МП_ВР") << "3МП_ВР";
    }
    void panelFitsTheWindow()
    {
        // At the window's width of 410 the panel is no wider than its view, and no information
        // line or field label is cut short; short ones keep their heights of 50 and 24.
        QFETCH(QString, task);
        Panel p;
        // With the vertical bar always shown and the horizontal one off, the viewport's width is
        // fixed and the panel can only grow downwards, so long labels have to wrap.
        p.scroll.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        p.scroll.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        p.scroll.resize(410, 300);
        p.scroll.show();
        // Built after show, so the layout runs at the window's real size.
        p.builder.CreateInputFieldsForTask(task, 0);
        QVERIFY(QTest::qWaitForWindowExposed(&p.scroll));
        // QTRY_VERIFY keeps processing events and retrying, because the layout settles only after
        // the event loop has run.
        QTRY_VERIFY(p.scroll.widget()->height() > 400);   // laid out, longer than the view
        QCOMPARE(p.scroll.widget()->width(), p.scroll.viewport()->width());
        // heightForWidth is the height the wrapped text needs at the label's width, and anything
        // less would clip lines. Information lines (those in p.labels) need at least 50, every
        // other label at least 24, and each must end left of the viewport's right edge.
        for (QLabel *l : p.scroll.widget()->findChildren<QLabel *>()) {
            QVERIFY2(l->height() >= l->heightForWidth(l->width()), qPrintable(l->text()));
            QVERIFY(l->height() >= (p.labels.contains(l) ? 50 : 24));
            QVERIFY2(l->geometry().right() < p.scroll.viewport()->width(), qPrintable(l->text()));
        }
        for (QLineEdit *e : p.edits)   // value fields are big enough to hit with a finger
            QVERIFY2(e->height() >= 30, qPrintable(TInputBuilder::TagOf(e)));
    }

    // LabelFor depends on the task as well as the key: Alpha reads differently for 1R_Range,
    // 2TG_Polar_OP and 2TG_ShortBase, and ChargeID_sost differs between 2БП_ДАК and 3БП_ДАК.
    // Numbered keys carry their number into the text, as Angle3 gives "стороны 3" and Dist4_sost
    // gives "Дальность 4".
    void labelVariants_data()
    {
        QTest::addColumn<QString>("task");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("label");
        QTest::newRow("alpha 1R") << "1R_Range" << "Alpha" << "Дирекционный угол α (дел. угл.):";
        QTest::newRow("alpha polar") << "2TG_Polar_OP" << "Alpha" << "Дирекционный угол с привязываемой точки на исходную (дел. угл.):";
        QTest::newRow("alpha base") << "2TG_ShortBase" << "Alpha" << "Дирекционный угол с привязываемой точки на исходный пункт (дел. угл.):";
        QTest::newRow("traverse leg") << "2TG_Traverse" << "Angle3" << "Дирекционный (горизонтальный) угол стороны 3 (дел. угл.):";
        QTest::newRow("traverse dist") << "2TG_Traverse_OP" << "Dist5" << "Расстояние стороны 5 (м):";
        QTest::newRow("angledist") << "2TG_AngleDist" << "Dist2" << "Расстояние от привязываемой точки до пункта 2 (м):";
        QTest::newRow("conj") << "1R_Conj" << "Angle2" << "Угол с КНП2 (дел. угл.):";
        QTest::newRow("2BP charge") << "2БП_ДАК" << "ChargeID_sost" << "Номер и партия (состреливаемая):";
        QTest::newRow("3BP charge") << "3БП_ДАК" << "ChargeID_sost" << "Номер и партия (определяемое орудие):";
        QTest::newRow("3BP temp") << "3БП_СН" << "TempCharge_osn" << "Температура заряда (эталон) °C:";
        QTest::newRow("pair") << "2БП_ДАК" << "Dist4_sost" << "Дальность 4 (м):";
        QTest::newRow("lr pair") << "2БП_СН" << "AlphaR2_osn" << "Правый угол 2 (дел. угл.):";
        QTest::newRow("polar dist") << "2TG_Polar" << "Dist" << "Расстояние между точками (м):";
    }
    // Calls the static LabelFor directly, with no panel built.
    void labelVariants()
    {
        QFETCH(QString, task);
        QFETCH(QString, key);
        QFETCH(QString, label);
        QCOMPARE(TInputBuilder::LabelFor(task, key), label);
    }

    // With a group count of 5, 2Р_5 builds five fields per group, each tagged G<n>_ plus its key,
    // 25 in all, with the last five belonging to group 5. Each group's Depth field is built
    // disabled, read-only and empty.
    void fiveTrenchGroups()
    {
        Panel p;
        p.builder.CreateInputFieldsForTask(QStringLiteral("2Р_5"), 5);
        QCOMPARE(p.groups.size(), 5);
        QCOMPARE(p.edits.size(), 25);
        QCOMPARE(p.keys().mid(20), (QStringList{"G5_D", "G5_M", "G5_Alpha", "G5_Front", "G5_Depth"}));
        for (int g = 1; g <= 5; ++g) {
            QLineEdit *depth = p.edit(QStringLiteral("G%1_Depth").arg(g));
            QVERIFY(!depth->isEnabled() && depth->isReadOnly() && depth->text().isEmpty());
        }
        QCOMPARE(TInputBuilder::TagOf(p.bx), QStringLiteral("BaseX"));
        QCOMPARE(TInputBuilder::TagOf(p.bh), QStringLiteral("BaseH"));
        QVERIFY(!p.edits.contains(p.bx));   // base fields travel through the window's slots only
    }

    // Only the shape of the preset text is checked, dd.MM.yyyy and hh:mm:ss, so the test holds for
    // whatever moment the builder fills in.
    void dateTimePreset()
    {
        Panel p;
        p.builder.CreateInputFieldsForTask(QStringLiteral("3МП_ДМК"), 0);
        QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4}$")).match(p.edit(QStringLiteral("CalcDate"))->text()).hasMatch());
        QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$")).match(p.edit(QStringLiteral("CalcTime"))->text()).hasMatch());
    }

    // CoordTransform builds four selectors and three coordinate fields that are kept outside
    // edits. The source format decides the coordinate labels. Choosing the second source system
    // leaves its format list with the single entry Метры and relabels the fields X, Y and Z, and
    // going back restores decimal degrees as the current format. On the target side, the first
    // system offers three formats again.
    void coordTransformSelectors()
    {
        Panel p;
        p.builder.CreateInputFieldsForTask(QStringLiteral("CoordTransform"), 0);
        TInputBuilder &b = p.builder;
        QCOMPARE(b.SourceCombo()->currentText(), QStringLiteral("WGS84"));
        QCOMPARE(b.TargetCombo()->currentText(), QStringLiteral("СК-42"));
        QCOMPARE(b.TargetFormatCombo()->currentText(), QStringLiteral("Метры"));
        QCOMPARE(b.SourceFormatCombo()->count(), 3);
        // Reads the label texts afresh on each call, since changing a selector rewrites them.
        auto labels = [&b] {
            QStringList l;
            for (QLabel *x : b.CoordLabels())
                l << x->text();
            return l;
        };
        QCOMPARE(labels(), (QStringList{"Широта (°)", "Долгота (°)", "Высота (м)"}));
        QVERIFY(p.edits.isEmpty());   // coordinate fields are not value fields

        // Index 1 of the source format gives DMS labels for latitude and longitude, while the
        // height label keeps metres.
        b.SourceFormatCombo()->setCurrentIndex(1);
        QCOMPARE(labels(), (QStringList{"Широта (DMS)", "Долгота (DMS)", "Высота (м)"}));
        b.SourceCombo()->setCurrentIndex(1);
        QCOMPARE(b.SourceFormatCombo()->count(), 1);
        QCOMPARE(b.SourceFormatCombo()->currentText(), QStringLiteral("Метры"));
        QCOMPARE(labels(), (QStringList{"X (м)", "Y (м)", "Z (м)"}));
        // The third coordinate field is tagged Coord2, its index in CoordInputs.
        QCOMPARE(TInputBuilder::TagOf(b.CoordInputs()[2]), QStringLiteral("Coord2"));
        b.SourceCombo()->setCurrentIndex(0);
        QCOMPARE(b.SourceFormatCombo()->currentText(), QStringLiteral("Градусы (десятичные)"));
        b.TargetCombo()->setCurrentIndex(0);
        QCOMPARE(b.TargetFormatCombo()->count(), 3);
    }

    // A number copied with its digits grouped keeps every digit when pasted; the blank a user
    // types is still refused (see numericFilter).
    void pastedGroupedNumbers_data()
    {
        QTest::addColumn<QString>("start");     // the field's text before the paste, cursor at its end
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("kept");
        QTest::newRow("plain blanks") << "" << "6 065 000" << "6065000";
        QTest::newRow("no-break blanks") << "" << QString::fromUtf8("6\u00A0065\u00A0000") << "6065000";
        QTest::newRow("thin blanks") << "" << QString::fromUtf8("6\u2009065\u2009000") << "6065000";
        QTest::newRow("narrow no-break blanks") << "" << QString::fromUtf8("6\u202F065\u202F000,25") << "6065000,25";
        QTest::newRow("negative with decimals") << "" << "-1 234.5" << "-1234.5";
        QTest::newRow("blanks around") << "" << " 42 " << "42";
        QTest::newRow("appended to typed digits") << "7" << " 000" << "7000";
        QTest::newRow("not a grouped number") << "" << "12 3" << "12";
        QTest::newRow("text after the number") << "" << "6 065 000 м" << "6";
    }
    // Each row runs twice on a fresh panel, once through QLineEdit::paste and once through the
    // Paste key sequence, and both must keep the same text. Blanks that group digits in threes or
    // stand around the number are dropped. "12 3" is not such a grouping, so the usual filter cuts
    // it at the blank to "12". A trailing unit likewise spoils "6 065 000 м", which is cut to "6".
    void pastedGroupedNumbers()
    {
        QFETCH(QString, start);
        QFETCH(QString, clipboard);
        QFETCH(QString, kept);
        for (const bool byKey : {false, true}) {
            Panel p;
            p.builder.CreateInputFieldsForTask(QStringLiteral("CoordTransform"), 0);
            // The second source system has plain metre fields, so the first coordinate field takes
            // ordinary numbers.
            p.builder.SourceCombo()->setCurrentIndex(1);   // "Метры": plain numbers
            QLineEdit *x = p.builder.CoordInputs().first();
            QTest::keyClicks(x, start);
            // Writes the application's clipboard, which is shared with other programs while the
            // test runs.
            QGuiApplication::clipboard()->setText(clipboard);
            if (byKey)
                QTest::keySequence(x, QKeySequence::Paste);
            else
                x->paste();
            QCOMPARE(x->text(), kept);
        }
    }

    // The wheel over a selector the user has not entered scrolls the panel and leaves the entry
    // (and the coordinate fields built from it) as they were; inside the selector it still turns.
    void wheelOverClosedSelectors_data()
    {
        QTest::addColumn<int>("selector");   // 0 source, 1 source format, 2 target, 3 target format
        QTest::newRow("source system") << 0;
        QTest::newRow("source format") << 1;
        QTest::newRow("target system") << 2;
        QTest::newRow("target format") << 3;
    }
    void wheelOverClosedSelectors()
    {
        QFETCH(int, selector);
        Panel p;
        // A height of 300 makes the panel longer than the view, so the bar has room to move.
        p.scroll.resize(410, 300);
        p.builder.CreateInputFieldsForTask(QStringLiteral("CoordTransform"), 0);
        p.scroll.show();
        p.scroll.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&p.scroll));
        TInputBuilder &b = p.builder;
        // Indexed by the selector column: source, source format, target, target format.
        QComboBox *combos[4] = {b.SourceCombo(), b.SourceFormatCombo(), b.TargetCombo(), b.TargetFormatCombo()};
        QComboBox *combo = combos[selector];
        QStringList typed = {QStringLiteral("53.9"), QStringLiteral("27.56"), QStringLiteral("200")};
        // These texts must come through the wheel exactly as typed.
        for (int i = 0; i < 3; ++i)
            b.CoordInputs()[i]->setText(typed[i]);
        // Focus sits in a coordinate field, so the selector has not been entered when the wheel
        // event arrives.
        b.CoordInputs()[0]->setFocus();
        p.scroll.ensureWidgetVisible(combo);
        QScrollBar *bar = p.scroll.verticalScrollBar();
        // Starting halfway lets the bar move whichever way the notch points, so a changed value
        // shows that the panel scrolled.
        bar->setValue(bar->minimum() + (bar->maximum() - bar->minimum()) / 2);
        QCoreApplication::processEvents();
        const int index = combo->currentIndex();
        const int scrolled = bar->value();
        // A panel that fit its view could not scroll, and the check on the bar below would then
        // fail for that reason alone.
        QVERIFY(bar->maximum() > bar->minimum());

        // Sent straight to the selector at its centre; the angle delta's y is delta, where 120 is
        // one notch and positive points up.
        auto wheel = [combo](int delta) {
            const QPointF at(combo->width() / 2.0, combo->height() / 2.0);
            QWheelEvent e(at, combo->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(combo, &e);
        };
        // towards an entry there is (down from the first, up from the last)
        const int delta = index + 1 < combo->count() ? -120 : 120;
        // For a selector on the first of several entries, delta is −120, one notch down, which
        // would select the second entry if the selector took the wheel.
        wheel(delta);
        QCOMPARE(combo->currentIndex(), index);
        QVERIFY(!combo->hasFocus());
        QVERIFY2(bar->value() != scrolled, "the panel scrolls instead");
        QStringList now;
        for (QLineEdit *e : b.CoordInputs())
            now << e->text();
        QCOMPARE(now, typed);
        // StrongFocus takes focus by click and Tab but, unlike WheelFocus, not by the wheel.
        QCOMPARE(combo->focusPolicy(), Qt::StrongFocus);

        // A selector with one entry has nowhere to turn, so only selectors with more entries check
        // that the wheel moves them once they have focus.
        if (combo->count() > 1) {   // entered, the selector takes the wheel
            combo->setFocus();
            QVERIFY(combo->hasFocus());
            wheel(delta);
            QVERIFY(combo->currentIndex() != index);
        }
    }

    // Building 1R_Conj over 1R_Range replaces its rows: the old D field is destroyed and the 10
    // new tags do not include D. ClearInputPanel then empties the lists, resets the name slots to
    // null and leaves no line edit under the scroll area's widget.
    void nextTaskReplacesRows()
    {
        Panel p;
        p.builder.CreateInputFieldsForTask(QStringLiteral("1R_Range"), 0);
        QPointer<QLineEdit> oldD = p.edit(QStringLiteral("D"));
        p.builder.CreateInputFieldsForTask(QStringLiteral("1R_Conj"), 0);
        // A QPointer becomes null only once its object is destroyed, so the old field was deleted
        // by the time the call returned, not merely dropped from edits.
        QVERIFY(oldD.isNull());
        QCOMPARE(p.keys().size(), 10);
        QVERIFY(!p.edit(QStringLiteral("D")));
        p.builder.ClearInputPanel();
        QVERIFY(p.edits.isEmpty() && p.containers.isEmpty() && !p.nameEdit && !p.nameLabel);
        QCOMPARE(p.scroll.widget()->findChildren<QLineEdit *>().size(), 0);
    }
};

KV_TEST_MAIN(TestInputBuilder)
#include "tst_inputbuilder.moc"
