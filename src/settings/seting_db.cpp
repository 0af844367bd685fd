/*
 * Builds the "база данных" tab and runs its handlers: a form for one point, a grid listing every
 * point that TPointsManager holds, delete and show-on-map buttons, and a backup export and import
 * of all data. A save goes from the form to TPointsManager, and the grid is then rebuilt from the
 * manager. It is never patched row by row. FEditingPointID is the state the handlers share: -1
 * means the form adds a new point, and any other value is the ID loaded by a double-click, during
 * which "Отмена" is visible. Export and import go through the map window when maps() returns one,
 * and otherwise through MapFullData and the files.
 */
#include "seting.h"
#include "seting_tabs.h"
#include "AppError.h"
#include "ButtonRow.h"
#include "Dialogs.h"
#include "NumberField.h"
#include "Numbers.h"
#include "MapFullData.h"
#include "MapSettings.h"
#include "map.h"
#include "uPointsManager.h"
#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

using SetingTabs::Caption;
using TouchScroll::Tall;

namespace {

// The combo index and TPointType are cast into each other directly, so a name's position here is
// its type's value, and 0 ("КНП") is the fallback.
const char *const kPointTypes[] = {"КНП", "ОП", "Ориентир", "Цель"};

// Grid cells and edit fields show two decimals, so 1500 becomes "1500.00".
QString FormatNum(double v) { return Numbers::fmt("%.2f", v); }

} // namespace

// ---- database tab -------------------------------------------------------------------------------

void Tsettings::CreateDbTab()
{
    auto *col = new QVBoxLayout(db);
    col->setContentsMargins(10, 10, 10, 10);
    col->setSpacing(6);

    PanelInput = new QWidget(db);
    PanelInput->setObjectName(QStringLiteral("PanelInput"));
    auto *form = new QFormLayout(PanelInput);
    form->setContentsMargins(0, 0, 0, 0);
    // On a narrow screen a long row puts its field below the caption instead of squeezing both
    // onto one line.
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    cmbPointType = TouchScroll::Selector(PanelInput, QStringLiteral("cmbPointType"));
    for (const char *s : kPointTypes)
        cmbPointType->addItem(QString::fromUtf8(s));
    form->addRow(Caption(QStringLiteral("Тип точки:"), PanelInput), cmbPointType);
    auto edit = [this, form](QLineEdit *&e, const char *name, const QString &caption) {
        e = Tall(new QLineEdit(PanelInput));
        e->setObjectName(QString::fromLatin1(name));
        form->addRow(Caption(caption, PanelInput), e);
    };
    edit(edName, "edName", QStringLiteral("Название:"));
    edit(edX, "edX", QStringLiteral("X (м):"));
    edit(edY, "edY", QStringLiteral("Y (м):"));
    edit(edHeight, "edHeight", QStringLiteral("Высота (м):"));
    // This only changes which on-screen keyboard is offered; the typed text is still checked when
    // saving.
    for (QLineEdit *e : {edX, edY, edHeight})
        e->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    auto *saveRow = new TButtonRow(PanelInput, QMargins(0, 4, 0, 0));
    btnSavePoint = saveRow->addButton(QStringLiteral("Сохранить"), 1);
    btnSavePoint->setObjectName(QStringLiteral("btnSavePoint"));
    btnCancelEdit = saveRow->addButton(QStringLiteral("Отмена"), 1);
    btnCancelEdit->setObjectName(QStringLiteral("btnCancelEdit"));
    // Visible only while FEditingPointID holds a point's ID; every handler that changes the ID
    // also shows or hides this button.
    btnCancelEdit->hide();
    form->addRow(saveRow);
    col->addWidget(PanelInput);

    StringGridPoints = TouchScroll::Grid(db, QStringLiteral("StringGridPoints"));
    StringGridPoints->setColumnCount(6);
    StringGridPoints->setHorizontalHeaderLabels({QStringLiteral("ID"), QStringLiteral("Тип"), QStringLiteral("Название"),
                                                 QStringLiteral("X (м)"), QStringLiteral("Y (м)"),
                                                 QStringLiteral("Высота (м)")});
    StringGridPoints->horizontalHeader()->setStretchLastSection(true);
    // the header and five rows; more rows and wide columns follow a finger
    StringGridPoints->setFixedHeight(5 * TouchScroll::kMinTargetPx + 40);
    col->addWidget(StringGridPoints);

    auto *actions = new TButtonRow(db, QMargins(0, 0, 0, 0));
    btnDeletePoint = actions->addButton(QStringLiteral("🗑 Удалить"), 1);
    btnDeletePoint->setObjectName(QStringLiteral("btnDeletePoint"));
    btnDeletePoint->setToolTip(QStringLiteral("Удалить выбранную точку"));
    btnShowOnMap = actions->addButton(QStringLiteral("🗺 На карте"), 1);
    btnShowOnMap->setObjectName(QStringLiteral("btnShowOnMap"));
    btnShowOnMap->setToolTip(QStringLiteral("Показать на карте"));
    col->addWidget(actions);
    auto *backup = new TButtonRow(db, QMargins(0, 0, 0, 0));
    btnExport = backup->addButton(QStringLiteral("💾 Экспорт"), 1);
    btnExport->setObjectName(QStringLiteral("btnExport"));
    btnExport->setToolTip(QStringLiteral("Экспорт всех данных"));
    btnImport = backup->addButton(QStringLiteral("📂 Импорт"), 1);
    btnImport->setObjectName(QStringLiteral("btnImport"));
    btnImport->setToolTip(QStringLiteral("Импорт всех данных"));
    col->addWidget(backup);
    col->addStretch(1);

    // Puts the starting values in place through setText, so they count as given rather than typed
    // when the window asks before closing.
    ResetPointInputs();

    connect(btnSavePoint, &QPushButton::clicked, this, &Tsettings::btnSavePointClick);
    connect(btnCancelEdit, &QPushButton::clicked, this, &Tsettings::btnCancelEditClick);
    connect(StringGridPoints, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { StringGridPointsDblClick(row); });
    connect(btnDeletePoint, &QPushButton::clicked, this, &Tsettings::btnDeletePointClick);
    connect(btnShowOnMap, &QPushButton::clicked, this, &Tsettings::btnShowOnMapClick);
    connect(btnExport, &QPushButton::clicked, this, &Tsettings::btnExportClick);
    connect(btnImport, &QPushButton::clicked, this, &Tsettings::btnImportClick);
}

// Rebuilds every row from the manager's whole list. Column 0 holds the ID that the double-click
// and delete handlers read back from the grid.
void Tsettings::FillPointsGrid()
{
    const TPointList &points = TPointsManager::GetInstance().GetAllPoints();
    StringGridPoints->clearContents();
    StringGridPoints->setRowCount(int(points.size()));
    int row = 0;
    for (const TPointRecord &p : points) {
        const int type = int(p.PointType);
        // A type value outside the name table leaves the cell empty rather than indexing past it.
        const QString typeText = type >= 0 && type < int(std::size(kPointTypes)) ? QString::fromUtf8(kPointTypes[type]) : QString();
        const QString cells[] = {QString::number(p.ID), typeText, p.Name, FormatNum(p.X), FormatNum(p.Y), FormatNum(p.Height)};
        for (int c = 0; c < 6; ++c)
            StringGridPoints->setItem(row, c, new QTableWidgetItem(cells[c]));
        ++row;
    }
}

void Tsettings::ResetPointInputs()
{
    cmbPointType->setCurrentIndex(0);
    edName->setText(QString());   // setText also marks the fields as not typed into
    edX->setText(QStringLiteral("0"));
    edY->setText(QStringLiteral("0"));
    edHeight->setText(QStringLiteral("0"));
}

// Adds a point when FEditingPointID is -1 and otherwise updates that ID. A blank name, or any of
// the three numbers failing to read, stops the save before the database is touched.
void Tsettings::btnSavePointClick()
{
    // every failure keeps what was typed
    const QString name = edName->text().trimmed();
    if (name.isEmpty()) {
        Dialogs::error(this, QStringLiteral("Введите название точки."));
        return;
    }
    TPointRecord p;
    NumberField::Reader num;
    p.X = num.plain(edX, QStringLiteral("X (м)"));
    p.Y = num.plain(edY, QStringLiteral("Y (м)"));
    p.Height = num.plain(edHeight, QStringLiteral("Высота (м)"));
    if (!num.ok())
        return;
    // currentIndex is -1 when nothing is selected; clamping it to 0 keeps the cast within the
    // table.
    p.PointType = TPointType(std::max(0, cmbPointType->currentIndex()));
    p.Name = name;
    TPointsManager &db = TPointsManager::GetInstance();
    try {
        if (FEditingPointID == -1) {
            db.AddPoint(p);
        } else {
            p.ID = FEditingPointID;
            db.UpdatePoint(p);
        }
    } catch (const EAppError &e) {
        // Refilled even on failure, so the grid shows what the database really holds after the
        // attempt.
        FillPointsGrid();   // what the database holds now
        Dialogs::error(this, e.Message());
        return;
    }
    // Edit mode ends only after the database accepted the change; a failed update leaves the form
    // bound to the same ID.
    if (FEditingPointID != -1) {
        FEditingPointID = -1;
        btnCancelEdit->hide();
    }
    FillPointsGrid();
    ResetPointInputs();
}

void Tsettings::btnCancelEditClick()
{
    FEditingPointID = -1;
    btnCancelEdit->hide();
    ResetPointInputs();
}

// Reloads the record by the ID in column 0 instead of copying the grid text. A non-numeric ID, or
// a point that is no longer in the database, shows "not found" and leaves the form unchanged.
void Tsettings::StringGridPointsDblClick(int ARow)
{
    if (ARow < 0 || ARow >= StringGridPoints->rowCount() || !StringGridPoints->item(ARow, 0))
        return;
    bool ok = false;
    const int id = StringGridPoints->item(ARow, 0)->text().toInt(&ok);
    TPointRecord p;
    if (!ok || !TPointsManager::GetInstance().GetPointByID(id, p)) {
        Dialogs::error(this, QStringLiteral("Точка не найдена."));
        return;
    }
    const int type = int(p.PointType);
    // A stored type outside the combo's range shows as the first type.
    cmbPointType->setCurrentIndex(type >= 0 && type < cmbPointType->count() ? type : 0);
    edName->setText(p.Name);
    edX->setText(FormatNum(p.X));
    edY->setText(FormatNum(p.Y));
    edHeight->setText(FormatNum(p.Height));
    // Set only after the fields were filled, so a failed lookup never leaves the form in edit
    // mode.
    FEditingPointID = id;
    btnCancelEdit->show();
}

void Tsettings::btnDeletePointClick()
{
    const int row = StringGridPoints->currentRow();
    // A current row can remain after the selection is cleared, so both a row and a selected cell
    // are required.
    if (row < 0 || StringGridPoints->selectedItems().isEmpty() || !StringGridPoints->item(row, 0)) {
        Dialogs::message(this, QStringLiteral("Выберите точку для удаления."));
        return;
    }
    const QString name = StringGridPoints->item(row, 2) ? StringGridPoints->item(row, 2)->text() : QString();
    if (!Dialogs::confirm(this, QStringLiteral("Удалить точку \"%1\"?").arg(name), Dialogs::Answer::No))
        return;
    // An ID that does not parse as a number reads as 0.
    const int id = StringGridPoints->item(row, 0)->text().toInt();
    try {
        TPointsManager::GetInstance().DeletePoint(id);
    } catch (const EAppError &e) {
        FillPointsGrid();
        Dialogs::error(this, e.Message());
        return;
    }
    FillPointsGrid();
    // Deleting the point being edited also ends edit mode, so a later save cannot update an ID
    // that is gone.
    if (FEditingPointID == id)
        btnCancelEditClick();
}

// Makes the map show the database points and brings its window to the front.
void Tsettings::btnShowOnMapClick()
{
    Tmaps *m = EnsureMaps();
    m->ShowDatabasePoints();
    m->show();
    m->raise();
    m->activateWindow();
}

// ---- backup and restore -------------------------------------------------------------------------

void Tsettings::btnExportClick()
{
    // The proposed name carries the current time to the second, so repeated exports do not propose
    // the same file.
    const QString proposed =
        QStringLiteral("Kelvora_Backup_%1.json").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")));
    QString file = Dialogs::saveFile(this, QStringLiteral("Экспорт всех данных"), QStringLiteral("backup"),
                                     QStringLiteral("JSON files (*.json)"), proposed);
    if (file.isEmpty())
        return;
    // A name typed without an extension gets ".json", so "backup" becomes "backup.json", while
    // "a.txt" is kept as typed.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".json");
    // an open map holds the newest objects and its own centre; without one the files hold everything
    QString error;
    bool ok = false;
    // An open map exports from its memory; without one the backup is assembled from the saved
    // files.
    if (Tmaps *m = maps()) {
        ok = m->ExportAllDataToJson(file, &error);
    } else {
        ok = MapFullData::WriteFromFiles(file, error);
    }
    if (!ok)
        Dialogs::error(this, QStringLiteral("Резервная копия не сохранена: %1").arg(error));
}

void Tsettings::btnImportClick()
{
    const QString file = Dialogs::openFile(this, QStringLiteral("Импорт всех данных"), QStringLiteral("backup"),
                                           QStringLiteral("JSON files (*.json)"));
    if (file.isEmpty())
        return;
    QString error;
    // Writes the restored data into the map settings file and the objects file.
    const bool ok = MapFullData::Restore(file, MapSettingsFile::Path(), MapFullData::ObjectsPath(), error);
    // An open map is reloaded only after a successful restore.
    if (Tmaps *m = maps(); ok && m)
        m->ReloadRestoredData();   // an open map reads the restored files again
    // Refilled whatever the outcome, so the grid matches the database after the attempt.
    FillPointsGrid();
    if (!ok) {
        Dialogs::error(this, QStringLiteral("Данные не восстановлены: %1").arg(error));
        return;
    }
    // the restored map settings, so that closing this window does not write the old ones back
    LoadMapSettings();
    // Taken again rather than reused, so a map window closed during the dialogs is not touched.
    if (Tmaps *m = maps())
        m->ShowDatabasePoints();
    Dialogs::message(this, QStringLiteral("Данные успешно восстановлены."));
}
