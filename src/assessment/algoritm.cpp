/*
 * The assessment window: the user chooses КНП, ОП and target points from the shared points
 * database, adds new points, brings points in different coordinate zones into one zone, collects
 * result rows from the burst dialog into a grid and keeps a list of polygons that can be sent to
 * the map window. Selections and results persist through the full-data file: the constructor
 * restores them, most changes call SaveFullData, and FSaved records whether the current state
 * reached the file, which the destructor and closeEvent consult. Point changes go through
 * ChangePoints, which turns an EAppError into a message. A polygon entry either owns its object
 * (Own) or points at one the map holds (OnMap), and PolygonOnMap checks that the map still holds
 * that same object before the pointer is used.
 */
#include "algoritm.h"
#include "AppError.h"
#include "ButtonRow.h"
#include "Dialogs.h"
#include "NumberField.h"
#include "TouchScroll.h"
#include "WindowSize.h"
#include "uBurstDialog.h"
#include "uDialogParts.h"
#include "uGisCalc.h"
#include "uZoneConvert42.h"
#include "map.h"
#include <QCloseEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// Shown under a group whenever none of its chosen ids resolves to a point in the database.
const QString kNotChosenLabel = QStringLiteral("Не выбрано");

// One question whose answer must be a number: a text that is not one is refused with a message
// and asked again with what was typed; false when the question is cancelled.
bool AskNumber(QWidget *parent, const QString &caption, const QString &prompt, const QString &field,
               QString &text, double &value)
{
    // Each pass asks again with the text as typed, so a wrong entry can be corrected rather than
    // retyped; the loop ends only on a number (true) or on cancel (false, value untouched).
    for (;;) {
        if (!Dialogs::inputQuery(parent, caption, prompt, text, Dialogs::InputKind::Number))
            return false;
        if (const std::optional<double> v = NumberField::readText(parent, text, field)) {
            value = *v;
            return true;
        }
    }
}

} // namespace

// ---- the window ---------------------------------------------------------------------------------

Talgoritms::Talgoritms(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("algoritms"));
    setWindowTitle(QStringLiteral("Алгоритмы ОРВЕК"));
    WindowSize::FitAndCentre(this, QSize(400, 600), parent);
    // The order matters: RestoreState fills the labels and the result grid, so the controls must
    // exist first, and the labels read "Не выбрано" when there is no file to restore.
    CreateControls();
    UpdateSelectedLabels();
    RestoreState();
    TakePolygonsFromMap();
}

// The save here passes no error string, so nothing is shown while the window goes away; FSaved is
// true after a successful save or after closeEvent let the user leave unsaved, so neither case
// writes again.
Talgoritms::~Talgoritms()
{
    // a window destroyed without being closed (the application quits) still keeps its state
    if (!FSaved)
        Results::SaveFullData(Results::FullDataFileName(), TPointsManager::GetInstance().GetAllPoints(), FResultData,
                              Selected());
}

void Talgoritms::CreateControls()
{
    // Every row below goes into this one column of the content widget, so the whole form scrolls
    // as a single piece inside FScrollBox.
    const TouchScroll::TScrollForm form = TouchScroll::ScrollColumn(this, 10, 8);
    FScrollBox = form.Box;
    QWidget *content = form.Content;
    QVBoxLayout *col = form.Column;

    lblWarning = new QLabel(QStringLiteral("Внимание: для точных расчётов рекомендуется использовать полные координаты (метры)."), content);
    lblWarning->setObjectName(QStringLiteral("lblWarning"));
    lblWarning->setWordWrap(true);
    // red on a pale plate of its own: plain red read under 3:1 on the dark and the blue styles
    lblWarning->setStyleSheet(QStringLiteral(
        "color: #C62828; background: #FFF1F0; border-radius: 4px; padding: 2px 4px; font-size: 13px;"));
    col->addWidget(lblWarning);

    const QMargins rowMargins(0, 0, 0, 0);
    // Builds a titled box holding a button row with the selection label under it, stores the box
    // and label through the reference arguments into the given member fields, and returns the row
    // so the caller adds its buttons.
    auto group = [&](const QString &title, QGroupBox *&box, QLabel *&label) {
        box = new QGroupBox(title, content);
        auto *v = new QVBoxLayout(box);
        v->setContentsMargins(6, 6, 6, 6);
        auto *row = new TButtonRow(box, rowMargins);
        v->addWidget(row);
        label = new QLabel(kNotChosenLabel, box);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // the style's own text colour: a fixed grey read poorly on the light and the dark styles
        label->setStyleSheet(QStringLiteral("font-size: 12px;"));
        v->addWidget(label);
        col->addWidget(box);
        return row;
    };
    TButtonRow *r = group(QStringLiteral("Используемые КНП"), grpKNP, lblKNPSelected);
    btnKNPSelect = r->addButton(QStringLiteral("📋 Выбрать КНП"), 14);
    btnKNPAdd = r->addButton(QStringLiteral("+ Добавить"), 9);
    r = group(QStringLiteral("Используемые ОП"), grpOP, lblOPSelected);
    btnOPSelect = r->addButton(QStringLiteral("📋 Выбрать ОП"), 14);
    btnOPAdd = r->addButton(QStringLiteral("+ Добавить"), 9);
    r = group(QStringLiteral("Плановые цели"), grpTargets, lblTargetSelected);
    btnTargetSelect = r->addButton(QStringLiteral("📋 Выбрать цель"), 14);
    btnTargetAdd = r->addButton(QStringLiteral("+ Добавить"), 9);
    btnTargetPolar = r->addButton(QStringLiteral("++ Полярная"), 9);

    auto *actions = new TButtonRow(content, rowMargins);
    pnlActions = actions;
    btnMap = actions->addButton(QStringLiteral("🗺 Карта"), 8);
    btnHelp = actions->addButton(QStringLiteral("❓ Справка"), 8);
    btnInfo = actions->addButton(QStringLiteral("ℹ Быстрая инфо"), 10);
    btnBreak = actions->addButton(QStringLiteral("💥 Разрыв"), 8);
    col->addWidget(pnlActions);

    // every column as wide as its header and cells; a finger moves the grid sideways
    FResultGrid = TouchScroll::Grid(content, QStringLiteral("FResultGrid"));
    // The result grid keeps a fixed 300 px height inside the scrolling column, whatever the number
    // of rows.
    FResultGrid->setFixedHeight(300);
    col->addWidget(FResultGrid);

    auto *results = new TButtonRow(content, rowMargins);
    FPrintBtn = results->addButton(QStringLiteral("🖨 Печать"), 7);
    FSendBtn = results->addButton(QStringLiteral("✉ Отправить"), 8);
    FSaveBtn = results->addButton(QStringLiteral("💾 Сохранить"), 8);
    FClearBtn = results->addButton(QStringLiteral("🗑 Очистить"), 7);
    FReportBtn = results->addButton(QStringLiteral("📊 Отчет"), 7);
    col->addWidget(results);

    auto *fileOps = new TButtonRow(content, rowMargins);
    pnlFileOps = fileOps;
    btnSaveData = fileOps->addButton(QStringLiteral("💾 Сохранить всё"), 9);
    btnLoadData = fileOps->addButton(QStringLiteral("📂 Загрузить всё"), 9);
    col->addWidget(pnlFileOps);

    auto *polygons = new TButtonRow(content, rowMargins);
    FBtnCreatePolygon = polygons->addButton(QStringLiteral("➕ Полигон"), 7);
    FBtnClearPolygons = polygons->addButton(QStringLiteral("🗑 Очистить"), 7);
    FBtnDeletePolygon = polygons->addButton(QStringLiteral("❌ Удалить"), 7);
    FBtnSendPolygons = polygons->addButton(QStringLiteral("🗺 На карту"), 8);
    col->addWidget(polygons);
    FPolygonGrid = TouchScroll::Grid(content, QStringLiteral("FPolygonGrid"));
    FPolygonGrid->setColumnCount(4);
    FPolygonGrid->setHorizontalHeaderLabels({QStringLiteral("№"), QStringLiteral("Название"), QStringLiteral("Тип"),
                                             QStringLiteral("Параметры")});
    FPolygonGrid->horizontalHeader()->setStretchLastSection(true);
    // the header and three rows a fingertip high
    FPolygonGrid->setFixedHeight(3 * TouchScroll::kMinTargetPx + 40);
    col->addWidget(FPolygonGrid);
    col->addStretch(1);

    connect(btnKNPSelect, &QPushButton::clicked, this, &Talgoritms::btnKNPSelectClick);
    connect(btnOPSelect, &QPushButton::clicked, this, &Talgoritms::btnOPSelectClick);
    connect(btnTargetSelect, &QPushButton::clicked, this, &Talgoritms::btnTargetSelectClick);
    // The three add buttons share AddNewPoint and differ only in the point type and the name
    // proposed in the first question.
    connect(btnKNPAdd, &QPushButton::clicked, this, [this] { AddNewPoint(ptKNP, QStringLiteral("Новый КНП")); });
    connect(btnOPAdd, &QPushButton::clicked, this, [this] { AddNewPoint(ptOP, QStringLiteral("Новый ОП")); });
    connect(btnTargetAdd, &QPushButton::clicked, this, [this] { AddNewPoint(ptTarget, QStringLiteral("Новая цель")); });
    connect(btnTargetPolar, &QPushButton::clicked, this, &Talgoritms::btnTargetPolarClick);
    connect(btnMap, &QPushButton::clicked, this, &Talgoritms::btnMapClick);
    connect(btnHelp, &QPushButton::clicked, this, &Talgoritms::btnHelpClick);
    connect(btnInfo, &QPushButton::clicked, this, &Talgoritms::btnInfoClick);
    connect(btnBreak, &QPushButton::clicked, this, &Talgoritms::btnBreakClick);
    // Only the row is passed on: any cell of a result row opens that row's details.
    connect(FResultGrid, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { GridDoubleClick(row); });
    connect(FPrintBtn, &QPushButton::clicked, this, &Talgoritms::PrintClick);
    connect(FSendBtn, &QPushButton::clicked, this, &Talgoritms::SendClick);
    connect(FSaveBtn, &QPushButton::clicked, this, &Talgoritms::SaveTableClick);
    connect(FClearBtn, &QPushButton::clicked, this, &Talgoritms::ClearTableClick);
    connect(FReportBtn, &QPushButton::clicked, this, &Talgoritms::ReportClick);
    connect(btnSaveData, &QPushButton::clicked, this, &Talgoritms::SaveDataClick);
    connect(btnLoadData, &QPushButton::clicked, this, &Talgoritms::LoadDataClick);
    connect(FBtnCreatePolygon, &QPushButton::clicked, this, &Talgoritms::CreatePolygonClick);
    connect(FBtnClearPolygons, &QPushButton::clicked, this, &Talgoritms::ClearPolygonsClick);
    connect(FBtnDeletePolygon, &QPushButton::clicked, this, &Talgoritms::DeletePolygonClick);
    connect(FBtnSendPolygons, &QPushButton::clicked, this, &Talgoritms::SendPolygonsClick);
}

// Results and selections come back from the full-data file; the points stay those of the points
// database, which may have changed elsewhere since the file was written.
void Talgoritms::RestoreState()
{
    TFullData data;
    QString error;
    QString note;
    const QString path = Results::FullDataFileName();
    // No file is an ordinary first run: nothing is restored and nothing is said.
    if (!QFileInfo::exists(path))
        return;
    if (!Results::LoadFullData(path, data, error, &note)) {
        // The message is put on the event queue, so it appears after the constructor has finished
        // rather than from inside it; the selections and results stay as they were.
        QTimer::singleShot(0, this, [this, error] {
            Dialogs::error(this, error + QStringLiteral("\r\nРезультаты и выбор точек не восстановлены."));
        });
        return;
    }
    // Ids whose points were deleted since the file was written are taken over as well; they drop
    // out of the labels because ChosenPoints skips ids GetPoint cannot resolve.
    FResultData = data.ResultData;
    FSelectedKNPIDs = data.SelectedIDs.KNP;
    FSelectedOPIDs = data.SelectedIDs.OP;
    FSelectedTargetIDs = data.SelectedIDs.Target;
    UpdateSelectedLabels();
    RefreshResultGrid();
    if (!note.isEmpty())
        QTimer::singleShot(0, this, [this, note] { Dialogs::message(this, note); });
}

bool Talgoritms::GetPoint(std::int32_t id, TPointRecord &point) const
{
    // Every lookup goes to the shared TPointsManager; nothing is cached here, so a point changed
    // elsewhere is seen at once.
    return TPointsManager::GetInstance().GetPointByID(id, point);
}

QList<QPair<QString, std::int32_t>> Talgoritms::ChosenPoints(const TIDList &ids) const
{
    QList<QPair<QString, std::int32_t>> out;
    // Names come back in the order of the ids; an id with no point is left out and a repeated id
    // gives its name twice.
    for (std::int32_t id : ids) {
        TPointRecord p;
        if (GetPoint(id, p))
            out.append({p.Name, id});
    }
    return out;
}

void Talgoritms::UpdateSelectedLabels()
{
    auto names = [this](const TIDList &ids) {
        QStringList list;
        for (const auto &p : ChosenPoints(ids))
            list.append(p.first);
        // For example ids naming "КНП-1" and "КНП-2" give "КНП-1, КНП-2"; with no resolvable id
        // the label goes back to "Не выбрано".
        return list.isEmpty() ? kNotChosenLabel : list.join(QStringLiteral(", "));
    };
    lblKNPSelected->setText(names(FSelectedKNPIDs));
    lblOPSelected->setText(names(FSelectedOPIDs));
    lblTargetSelected->setText(names(FSelectedTargetIDs));
}

bool Talgoritms::SaveFullData()
{
    QString error;
    // FSaved follows the outcome of this attempt only; on failure the error is shown and false
    // returned so callers such as closeEvent can ask what to do.
    if (!Results::SaveFullData(Results::FullDataFileName(), TPointsManager::GetInstance().GetAllPoints(), FResultData,
                               Selected(), &error)) {
        FSaved = false;
        Dialogs::error(this, error);
        return false;
    }
    FSaved = true;
    return true;
}

void Talgoritms::SaveSelection()
{
    QString error;
    // The selection file is written first; its error is shown but does not stop the full-data save
    // that follows.
    if (!Results::SaveSelection(Results::AutosaveFileName(), Selected(), &error))
        Dialogs::error(this, error);
    SaveFullData();
}

bool Talgoritms::ChangePoints(const std::function<void()> &change)
{
    // FSaved is cleared before the change runs, so even a change that throws counts as unsaved;
    // only EAppError is caught, any other exception passes on to the caller.
    FSaved = false;
    try {
        change();
        return true;
    } catch (const EAppError &e) {
        Dialogs::error(this, e.Message());
        return false;
    }
}

// ---- selections ---------------------------------------------------------------------------------

TSelectionForm *Talgoritms::ShowSelectionDialog(TPointType kind, TIDList Talgoritms::*list, std::function<void()> followUp)
{
    // The member pointer tells the dialog which of the three id lists of this window it works on;
    // each click makes a new dialog and FSelectionForm keeps the latest.
    auto *form = new TSelectionForm(this, kind, list, std::move(followUp));
    FSelectionForm = form;
    form->show();
    return form;
}

// What every "Выбрать" does after "OK": the labels, the zone check of each list used together
// with another, the selection file.
void Talgoritms::SelectionFollowUp()
{
    UpdateSelectedLabels();
    // The zone checks run only where lists are used together: КНП and ОП when both are chosen,
    // targets when at least one of the other two is. With targets alone, for example, nothing is
    // checked.
    if (!FSelectedKNPIDs.isEmpty() && !FSelectedOPIDs.isEmpty()) {
        CheckAndFixZoneConsistency(ptKNP, FSelectedKNPIDs);
        CheckAndFixZoneConsistency(ptOP, FSelectedOPIDs);
    }
    if (!FSelectedTargetIDs.isEmpty() && (!FSelectedKNPIDs.isEmpty() || !FSelectedOPIDs.isEmpty()))
        CheckAndFixZoneConsistency(ptTarget, FSelectedTargetIDs);
    // The selection is saved whether or not a zone question was answered.
    SaveSelection();
}

void Talgoritms::btnKNPSelectClick()
{
    ShowSelectionDialog(ptKNP, &Talgoritms::FSelectedKNPIDs, [this] { SelectionFollowUp(); });
}

void Talgoritms::btnOPSelectClick()
{
    ShowSelectionDialog(ptOP, &Talgoritms::FSelectedOPIDs, [this] { SelectionFollowUp(); });
}

void Talgoritms::btnTargetSelectClick()
{
    ShowSelectionDialog(ptTarget, &Talgoritms::FSelectedTargetIDs, [this] { SelectionFollowUp(); });
}

// ---- zones --------------------------------------------------------------------------------------

void Talgoritms::CheckAndFixZoneConsistency(TPointType kind, const TIDList &ids)
{
    // Points without a zone (0 or less) or no longer in the database take no part in the
    // comparison.
    QList<int> zones;
    for (std::int32_t id : ids) {
        TPointRecord p;
        if (GetPoint(id, p) && p.Zone > 0)
            zones.append(p.Zone);
    }
    // Nothing to ask when no point has a zone or all share one; for zones 42, 42, 43 the question
    // names 42, the first one found.
    if (zones.isEmpty() || std::all_of(zones.cbegin(), zones.cend(), [&](int z) { return z == zones.first(); }))
        return;
    // this question and its answers carry their own copy of the list
    const TIDList pending = ids;
    const int first = zones.first();
    if (!Dialogs::confirm(this, QStringLiteral("Точки находятся в разных зонах (например, %1). Привести их к одной зоне?").arg(first)))
        return;
    // The answer field opens with that first zone, so accepting it as proposed moves the others to
    // it.
    QString answer = QString::number(first);
    double zone = 0;
    if (!AskNumber(this, QStringLiteral("Выбор зоны"), QStringLiteral("Введите номер зоны (1-60):"),
                   QStringLiteral("Номер зоны"), answer, zone))
        return;
    // a number that is not a whole zone number is out of range as well
    ApplyZoneFix(kind, pending, zone == std::floor(zone) && std::abs(zone) <= 60 ? int(zone) : 0);
}

void Talgoritms::ApplyZoneFix(TPointType kind, const TIDList &ids, int zone)
{
    Q_UNUSED(kind);
    // A non-whole or too large number already arrives here as 0: 12.5 and 61 both become 0, and -3
    // passes the check above as -3; all three end with this message.
    if (zone < 1 || zone > 60) {
        Dialogs::error(this, QStringLiteral("Некорректный номер зоны. Допустимы значения от 1 до 60."));
        return;
    }
    // Runs under ChangePoints: an EAppError from AddPoint stops the loop with its message, and
    // copies added before it stay in the database.
    ChangePoints([&] {
        for (std::int32_t id : ids) {
            TPointRecord p;
            // Points that cannot be found, have no zone, or are already in the chosen zone are
            // left alone.
            if (!GetPoint(id, p) || p.Zone <= 0 || p.Zone == zone)
                continue;
            double B = 0, L = 0, x = 0, y = 0;
            // Y goes through EastingInZone with the point's own zone before the inverse projection
            // and the new easting through FullY with the new zone, so the copy's Y has the same
            // full form as the original's.
            PlaneToGeoGK(p.X, EastingInZone(p.Y, p.Zone), ZoneCentralMeridian(p.Zone), B, L);
            GeoToPlaneGK(B, L, ZoneCentralMeridian(zone), x, y);
            // A projection that gives a non-finite coordinate skips that point without a message.
            if (!std::isfinite(x) || !std::isfinite(y))
                continue;
            // The original point is kept and a copy added, e.g. "КНП-1" moved to zone 43 becomes
            // "КНП-1 (Zone 43)"; the id lists are not changed, so the selection still names the
            // originals.
            TPointRecord copy;
            copy.PointType = p.PointType;
            copy.Name = QStringLiteral("%1 (Zone %2)").arg(p.Name).arg(zone);
            copy.X = x;
            copy.Y = FullY(zone, y);
            copy.Height = p.Height;
            TPointsManager::GetInstance().AddPoint(copy);
        }
    });
    UpdateSelectedLabels();
    SaveSelection();
}

// ---- new points ---------------------------------------------------------------------------------

void Talgoritms::AddNewPoint(TPointType kind, const QString &defaultName)
{
    // the four questions of one point, answered in turn; each keeps what the earlier ones gave
    const QString caption = QStringLiteral("Новая точка");
    QString name = defaultName;
    if (!Dialogs::inputQuery(this, caption, QStringLiteral("Название:"), name))
        return;
    // Surrounding spaces are dropped, and a blank answer becomes "Новая точка" rather than the
    // proposed name of the button.
    name = name.trimmed();
    if (name.isEmpty())
        name = QStringLiteral("Новая точка");
    TPointRecord p;
    p.PointType = kind;
    p.Name = name;
    QString x = QStringLiteral("0"), y = QStringLiteral("0"), h = QStringLiteral("0");
    // The three numbers are asked in turn, each opening at "0"; cancelling any of them drops the
    // whole point and nothing is added.
    if (!AskNumber(this, caption, QStringLiteral("X (м):"), QStringLiteral("X"), x, p.X)
        || !AskNumber(this, caption, QStringLiteral("Y (м):"), QStringLiteral("Y"), y, p.Y)
        || !AskNumber(this, caption, QStringLiteral("Высота (м):"), QStringLiteral("Высота"), h, p.Height))
        return;
    // An error from AddPoint is shown by ChangePoints; the labels are refreshed and the file
    // written in either case.
    ChangePoints([&] { TPointsManager::GetInstance().AddPoint(p); });
    UpdateSelectedLabels();
    SaveFullData();
}

void Talgoritms::btnTargetPolarClick()
{
    // Only chosen КНП that still resolve to a point count: a list of ids of deleted points gets
    // the same message as an empty one.
    if (ChosenPoints(FSelectedKNPIDs).isEmpty()) {
        Dialogs::message(this, QStringLiteral("Сначала выберите хотя бы один КНП."));
        return;
    }
    // Each click makes a new form parented to this window; FPolarForm keeps only the latest.
    FPolarForm = new TPolarForm(this);
    FPolarForm->show();
}

void Talgoritms::btnInfoClick()
{
    FQuickInfoForm = new TQuickInfoForm(this);
    FQuickInfoForm->show();
}

void Talgoritms::btnMapClick()
{
    // EnsureMaps supplies the map window, which is then shown, raised and given focus; this window
    // stays open.
    Tmaps *map = EnsureMaps();
    map->show();
    map->raise();
    map->activateWindow();
}

void Talgoritms::btnBreakClick()
{
    // The break form gets the three chosen lists, a lookup into the points database and a callback
    // that adds each result row it hands back; FBreakForm changes only when a form is returned.
    TBreakForm *form = TBreakForm::ShowBreakForm(
        this, FSelectedKNPIDs, FSelectedOPIDs, FSelectedTargetIDs,
        [](std::int32_t id, TPointRecord &p) { return TPointsManager::GetInstance().GetPointByID(id, p); },
        [this](const TResultRow &row) { AddResult(row); });
    if (form)
        FBreakForm = form;
}

QString Talgoritms::HelpText()
{
    // Strings of 67 double and 64 single box-drawing characters that the lines of the included
    // help text use as separators.
    const QString kRule(67, QChar(0x2550));
    const QString kLine(64, QChar(0x2500));
    const QStringList lines{
#include "algoritm_help.inc"
    };
    return lines.join(QStringLiteral("\r\n"));
}

void Talgoritms::btnHelpClick()
{
    Dialogs::message(this, HelpText());
}

// ---- results ------------------------------------------------------------------------------------

void Talgoritms::AddResult(const TResultRow &row)
{
    // Each new row is appended, shown in the grid and written to the full-data file at once.
    FResultData.append(row);
    FSaved = false;
    RefreshResultGrid();
    SaveFullData();
}

void Talgoritms::RefreshResultGrid()
{
    if (FResultData.isEmpty()) {
        FResultGrid->setRowCount(0);
        return;
    }
    // The columns come from the rows themselves; the headers are rebuilt only when they differ
    // from those shown, and clearing the column count first discards the old items, otherwise
    // existing items are reused.
    const QStringList columns = Results::GridColumns(FResultData);
    QStringList shown;
    for (int c = 0; c < FResultGrid->columnCount(); ++c)
        shown.append(FResultGrid->horizontalHeaderItem(c) ? FResultGrid->horizontalHeaderItem(c)->text() : QString());
    if (shown != columns) {
        FResultGrid->setColumnCount(0);
        FResultGrid->setColumnCount(int(columns.size()));
        FResultGrid->setHorizontalHeaderLabels(columns);
    }
    // Setting the row count also removes rows beyond the data; each cell is then updated in place
    // or created.
    FResultGrid->setRowCount(int(FResultData.size()));
    for (int r = 0; r < FResultData.size(); ++r)
        for (int c = 0; c < columns.size(); ++c) {
            const QString text = RowValue(FResultData[r], columns[c]);
            if (QTableWidgetItem *item = FResultGrid->item(r, c))
                item->setText(text);
            else
                FResultGrid->setItem(r, c, new QTableWidgetItem(text));
        }
}

void Talgoritms::ClearResults()
{
    FResultData.clear();
    // Nothing is written here; the emptied table reaches the file at the next save, such as the
    // one closeEvent makes.
    FResultGrid->setRowCount(0);
    FSaved = false;
}

void Talgoritms::GridDoubleClick(int row)
{
    // Guards against a row index that no longer matches the data.
    if (row < 0 || row >= FResultData.size())
        return;
    Dialogs::message(this, Results::RowDetails(FResultData, row));
}

void Talgoritms::PrintClick()
{
    // Only a message is shown: with rows present it says printing goes through the Android system
    // dialog.
    Dialogs::message(this, FResultData.isEmpty() ? QStringLiteral("Нет данных для печати.")
                                                 : QStringLiteral("Печать поддерживается только на Android через системный диалог."));
}

void Talgoritms::SendClick()
{
    if (FResultData.isEmpty()) {
        Dialogs::message(this, QStringLiteral("Нет данных для отправки."));
        return;
    }
    QString message;
    // SendTable fills the message either way; it is shown as information on success and as an
    // error otherwise.
    if (Results::SendTable(FResultData, message))
        Dialogs::message(this, message);
    else
        Dialogs::error(this, message);
}

void Talgoritms::SaveTableClick()
{
    // The three answers stand for the format: Yes is a text file, No a Word document, Cancel (also
    // the default) stops.
    const Dialogs::Answer format =
        Dialogs::confirmYesNoCancel(this, QStringLiteral("Выберите формат сохранения:"), Dialogs::Answer::Cancel);
    if (format == Dialogs::Answer::Cancel)
        return;
    const bool text = format == Dialogs::Answer::Yes;
    QString path = Dialogs::saveFile(this, QStringLiteral("Сохранить таблицу"), QStringLiteral("table"),
                                     text ? QStringLiteral("Текстовые файлы (*.txt)") : QStringLiteral("Документ Word (*.doc)"));
    if (path.isEmpty())
        return;
    const QString extension = text ? QStringLiteral(".txt") : QStringLiteral(".doc");
    // The extension is added only when the chosen name has none: "Отчёт" becomes "Отчёт.txt",
    // while "Отчёт.csv" is kept as typed.
    if (QFileInfo(path).suffix().isEmpty())
        path += extension;
    QString error;
    // Text is written tab-separated, the document form as HTML.
    if (!Results::SaveText(path, text ? Results::TableAsText(FResultData, QStringLiteral("\t")) : Results::TableAsHtml(FResultData),
                           &error)) {
        Dialogs::error(this, error);
        return;
    }
    Dialogs::message(this, QStringLiteral("Таблица сохранена в файл: ") + path);
}

void Talgoritms::ClearTableClick()
{
    // The default answer is No, so a stray confirm keeps the records.
    if (Dialogs::confirm(this, QStringLiteral("Очистить все записи?"), Dialogs::Answer::No))
        ClearResults();
}

void Talgoritms::ReportClick()
{
    auto *report = new TReportForm;   // the application's window: it outlives this one
    // The report window frees itself when closed, since nothing here keeps a pointer to it.
    report->setAttribute(Qt::WA_DeleteOnClose);
    report->SetReportData(FResultData);
    report->show();
}

void Talgoritms::SaveDataClick()
{
    // Failure is already reported by SaveFullData; only success gets this message.
    if (SaveFullData())
        Dialogs::message(this, QStringLiteral("Все данные сохранены."));
}

void Talgoritms::LoadDataClick()
{
    LoadFullData();
}

void Talgoritms::LoadFullData()
{
    TFullData data;
    QString error;
    QString note;
    // A file that cannot be read or checked leaves the points, results and selections as they
    // were.
    if (!Results::LoadFullData(Results::FullDataFileName(), data, error, &note)) {
        Dialogs::error(this, error);
        return;
    }
    // the whole file was read and checked: only now is anything replaced
    const bool pointsOk = ChangePoints([&] {
        TPointsManager &pm = TPointsManager::GetInstance();
        // The database is emptied and refilled from the file; an EAppError midway leaves only the
        // points restored so far and suppresses the success message.
        pm.ClearPoints();
        for (const TPointRecord &p : data.Points)
            pm.RestorePoint(p);
    });
    // Results and selections are taken from the file even when the points failed, so the labels
    // may then show fewer names.
    FResultData = data.ResultData;
    FSelectedKNPIDs = data.SelectedIDs.KNP;
    FSelectedOPIDs = data.SelectedIDs.OP;
    FSelectedTargetIDs = data.SelectedIDs.Target;
    UpdateSelectedLabels();
    RefreshResultGrid();
    update();
    if (pointsOk)
        Dialogs::message(this, note.isEmpty() ? QStringLiteral("Данные загружены.")
                                              : QStringLiteral("Данные загружены.\r\n") + note);
}

// ---- closing ------------------------------------------------------------------------------------

void Talgoritms::CloseDialogs()
{
    // Only direct child dialogs are closed: each is hidden now and deleted from the event loop.
    for (QDialog *d : findChildren<QDialog *>(Qt::FindDirectChildrenOnly)) {
        d->hide();
        d->deleteLater();
    }
}

void Talgoritms::closeEvent(QCloseEvent *event)
{
    bool typed = false;
    // True when any visible direct child dialog holds typed input.
    for (const QDialog *d : findChildren<QDialog *>(Qt::FindDirectChildrenOnly))
        typed = typed || (d->isVisible() && Dialogs::hasTypedInput(d));
    // The first question guards typed values; its default No keeps the window open.
    if (typed
        && !Dialogs::confirm(this, QStringLiteral("Закрыть окно? Значения, введённые в открытых окнах, будут потеряны."),
                             Dialogs::Answer::No)) {
        event->ignore();
        return;
    }
    // Every close tries to save; if that fails a second question decides, again defaulting to
    // staying open.
    if (!SaveFullData()
        && !Dialogs::confirm(this, QStringLiteral("Данные не сохранены в файл. Закрыть окно всё равно?"), Dialogs::Answer::No)) {
        event->ignore();
        return;
    }
    FSaved = true;   // saved, or the user chose to leave without it
    // Child dialogs are closed only once both questions let the window close.
    CloseDialogs();
    QWidget::closeEvent(event);
}

// ---- polygons -----------------------------------------------------------------------------------

TUserPolygon *Talgoritms::PolygonOnMap(const TPolygonEntry &AEntry) const
{
    // The layer may have dropped the object meanwhile (the object manager, an import); its address
    // alone could by now belong to another object, so the polygon must also still be the same one.
    Tmaps *map = maps();
    // No pointer, no map window, or a map that no longer holds that address: the entry is not on
    // the map.
    if (!AEntry.OnMap || !map || !map->HasObject(AEntry.OnMap))
        return nullptr;
    const TUserPolygon *p = AEntry.OnMap;
    // Name, point count and every latitude and longitude must match exactly, or the object at that
    // address is treated as a different one.
    if (p->Name() != AEntry.Name || p->Points().size() != AEntry.Points.size())
        return nullptr;
    for (qsizetype i = 0; i < p->Points().size(); ++i)
        if (p->Points()[i].Lat != AEntry.Points[i].Lat || p->Points()[i].Lon != AEntry.Points[i].Lon)
            return nullptr;
    return AEntry.OnMap;
}

void Talgoritms::TakePolygonsFromMap()
{
    Tmaps *map = maps();
    if (!map)
        return;
    // Each polygon of the map is listed by pointer without being owned (Own stays empty); entries
    // are appended to what the list already holds.
    for (TUserPolygon *p : map->GetPolygonObjects()) {
        TPolygonEntry e;
        e.Name = p->Name();
        e.Color = p->Color();
        e.Points = p->Points();
        e.Closed = p->Closed();
        e.OnMap = p;
        FPolygonList.push_back(std::move(e));
    }
    RefreshPolygonGrid();
}

void Talgoritms::AddPolygon(std::unique_ptr<TUserPolygon> APolygon)
{
    TPolygonEntry e;
    e.Name = APolygon->Name();
    e.Color = APolygon->Color();
    e.Points = APolygon->Points();
    e.Closed = APolygon->Closed();
    // A polygon from the dialog is owned by the list until it is sent to the map.
    e.Own = std::move(APolygon);
    FPolygonList.push_back(std::move(e));
    RefreshPolygonGrid();
}

void Talgoritms::RefreshPolygonGrid()
{
    // Rows are numbered from 1 in list order: three entries give 1, 2, 3, and surplus rows of a
    // longer earlier list are removed.
    FPolygonGrid->setRowCount(int(FPolygonList.size()));
    for (int k = 0; k < int(FPolygonList.size()); ++k) {
        const QStringList cells{QString::number(k + 1), FPolygonList[size_t(k)].Name, QStringLiteral("Полигон"),
                                QStringLiteral("Точек: %1").arg(FPolygonList[size_t(k)].Points.size())};
        for (int c = 0; c < cells.size(); ++c) {
            if (QTableWidgetItem *item = FPolygonGrid->item(k, c))
                item->setText(cells[c]);
            else
                FPolygonGrid->setItem(k, c, new QTableWidgetItem(cells[c]));
        }
    }
}

void Talgoritms::CreatePolygonClick()
{
    // The dialog's callback moves each finished polygon into the list through AddPolygon.
    FPolygonDialog = TPolygonDialog::ShowDialog(this, [this](std::unique_ptr<TUserPolygon> p) { AddPolygon(std::move(p)); });
}

void Talgoritms::RemoveEntry(TPolygonEntry &AEntry)
{
    // each object is disposed of once, by its owner
    if (TUserPolygon *p = PolygonOnMap(AEntry))
        maps()->RemovePolygonObject(p);
    // Both references are cleared whether or not the map still held the object, and an owned copy
    // is freed here.
    AEntry.OnMap = nullptr;
    AEntry.Own.reset();
}

void Talgoritms::ClearPolygonsClick()
{
    if (!Dialogs::confirm(this, QStringLiteral("Удалить все полигоны из списка и с карты?"), Dialogs::Answer::No))
        return;
    // Every entry is taken off the map or freed before the list itself is emptied.
    for (TPolygonEntry &e : FPolygonList)
        RemoveEntry(e);
    FPolygonList.clear();
    RefreshPolygonGrid();
}

void Talgoritms::DeletePolygonClick()
{
    const int row = FPolygonGrid->currentRow();
    // A row counts only when it is both current and selected; a current row without a selection
    // gets the message.
    const bool selected = FPolygonGrid->selectionModel()->isRowSelected(row, QModelIndex());
    if (row < 0 || row >= int(FPolygonList.size()) || !selected) {
        Dialogs::message(this, QStringLiteral("Выберите полигон для удаления."));
        return;
    }
    if (!Dialogs::confirm(this, QStringLiteral("Удалить выбранный полигон?"), Dialogs::Answer::No))
        return;
    RemoveEntry(FPolygonList[size_t(row)]);
    // Erasing shifts the later entries up; the refresh renumbers them.
    FPolygonList.erase(FPolygonList.begin() + row);
    RefreshPolygonGrid();
}

void Talgoritms::SendPolygonsClick()
{
    if (FPolygonList.empty()) {
        Dialogs::message(this, QStringLiteral("Нет полигонов для отправки."));
        return;
    }
    Tmaps *map = EnsureMaps();
    for (TPolygonEntry &e : FPolygonList) {
        if (PolygonOnMap(e))
            continue;   // already there: the map keeps one object
        if (!e.Own) {
            // it was on the map and is gone from there: the list still knows what it was
            e.Own = std::make_unique<TUserPolygon>();
            e.Own->SetName(e.Name);
            e.Own->SetColor(e.Color);
            e.Own->SetPoints(e.Points);
            e.Own->SetClosed(e.Closed);
        }
        // OnMap is set before ownership moves, so later checks find the object; after release Own
        // is empty and the entry refers to it only through OnMap.
        e.OnMap = e.Own.get();
        map->AddPolygonObject(e.Own.release());   // the map's user layer owns it from now on
    }
    map->show();
    map->raise();
    // The count is the whole list, including entries already on the map: three entries with one
    // already there still say 3.
    Dialogs::message(this, QStringLiteral("Отправлено %1 полигонов на карту.").arg(FPolygonList.size()));
}
