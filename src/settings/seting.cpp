#include "seting.h"

#include "AppError.h"
#include "AppInfo.h"
#include "AppPaths.h"
#include "AlgorithmEditor.h"
#include "AppStyles.h"
#include "AtomicFile.h"
#include "ButtonRow.h"
#include "Dialogs.h"
#include "FormDesign.h"
#include "IniFile.h"
#include "Numbers.h"
#include "TouchScroll.h"
#include "map.h"
#include "uExactDatum.h"
#include "uPointsManager.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

namespace {

const char *const kCacheModes[] = {"Кэш + интернет", "Только кэш", "Только интернет"};
const char *const kCoordFormats[] = {"DD (десятичные градусы)", "DM (градусы + десятичные минуты)",
                                     "DMS (градусы, минуты, секунды)"};
const char *const kCoordFormatCodes[] = {"DD", "DM", "DMS"};
const char *const kPointTypes[] = {"КНП", "ОП", "Ориентир", "Цель"};

const QString kCloseQuestion = QStringLiteral("Закрыть окно? Введённые данные будут потеряны.");

using TouchScroll::Tall;

QComboBox *Selector(QWidget *parent, const char *name)
{
    auto *c = Tall(new QComboBox(parent));
    c->setObjectName(QString::fromLatin1(name));
    TouchScroll::GuardWheel(c);
    // a long entry does not widen the window beyond 360 px
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    c->setMinimumContentsLength(8);
    return c;
}

// A caption over or beside its field; a long one breaks onto further lines.
QLabel *Caption(const QString &text, QWidget *parent, bool wrap = false)
{
    auto *l = new QLabel(text, parent);
    l->setWordWrap(wrap);
    return l;
}

QString FormatNum(double v) { return Numbers::fmt("%.2f", v); }

// A number typed into the points editor: "." as the decimal separator, finite.
bool ReadNumber(const QLineEdit *edit, double &value)
{
    bool ok = false;
    value = Numbers::parse(edit->text(), &ok);
    return ok && std::isfinite(value);
}

} // namespace

std::function<bool(const QUrl &)> Tsettings::OpenUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
std::function<bool(int)> Tsettings::LoadStyle = AppStyles::ApplyStyle;

Tsettings::Tsettings(QWidget *AOwner) : QWidget(AOwner)
{
    FormCreate();
}

Tsettings::~Tsettings()
{
    FormDestroy();
}

QString Tsettings::SettingsFile()
{
    return MapSettingsFile::Path();
}

void Tsettings::FormCreate()
{
    setObjectName(QStringLiteral("settings"));
    setWindowTitle(QStringLiteral("Настройки"));
    resize(kFormDesignSize);
    FEditingPointID = -1;

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    tbc1 = new QTabWidget(this);
    tbc1->setObjectName(QStringLiteral("tbc1"));
    // five tabs a finger can hit; when they do not fit the width the bar scrolls by its arrows
    tbc1->tabBar()->setExpanding(false);
    tbc1->tabBar()->setUsesScrollButtons(true);
    tbc1->tabBar()->setElideMode(Qt::ElideNone);
    // Check boxes draw their box themselves, larger than the styles' and with a frame in the text
    // colour, so an unticked box shows in every style; a ticked one is filled.
    tbc1->setStyleSheet(QStringLiteral("QTabBar::tab { min-height: %1px; padding-left: 6px; padding-right: 6px; }"
                                       "QTabBar::scroller { width: %2px; }"
                                       "QTabBar QToolButton { min-width: %1px; }"
                                       "QCheckBox { spacing: 10px; }"
                                       "QCheckBox::indicator { width: 24px; height: 24px; border: 2px solid palette(text);"
                                       " border-radius: 4px; background-color: palette(base); }"
                                       "QCheckBox::indicator:checked { background-color: palette(highlight);"
                                       " border: 2px solid palette(text); }")
                            .arg(TouchScroll::kMinTargetPx)
                            .arg(2 * TouchScroll::kMinTargetPx));
    outer->addWidget(tbc1);

    AddTab(all, QStringLiteral("all"), QStringLiteral("общие"));
    AddTab(db, QStringLiteral("db"), QStringLiteral("база данных"));
    AddTab(map, QStringLiteral("map"), QStringLiteral("карта"));
    AddTab(algoritm, QStringLiteral("algoritm"), QStringLiteral("алгоритм"));
    AddTab(tabInterface, QStringLiteral("tabInterface"), QStringLiteral("Интерфейс"));

    CreateMapTab();
    CreateAlgorithmTab();
    CreateDbTab();
    CreateInterfaceTab();
    LoadMapSettings();
    CreateGeneralTab();
    FillPointsGrid();
    tbc1->setCurrentIndex(1);   // "база данных"
}

// A tab whose content lies in a scroll box that follows a finger; APage receives the content.
QScrollArea *Tsettings::AddTab(QWidget *&APage, const QString &AName, const QString &ACaption)
{
    auto *page = new QWidget;
    page->setObjectName(AName + QStringLiteral("Page"));
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    QScrollArea *box = TouchScroll::ScrollBox(page);
    v->addWidget(box);
    APage = new QWidget;
    APage->setObjectName(AName);
    box->setWidget(APage);
    tbc1->addTab(page, ACaption);
    FScrollBoxes.append(box);
    return box;
}

void Tsettings::FormDestroy()
{
    // a window freed without a close (the application quits) still keeps the map settings
    if (!FSaved)
        SaveMapSettings();
}

void Tsettings::closeClick()
{
    close();
}

void Tsettings::closeEvent(QCloseEvent *AEvent)
{
    const bool typed = Dialogs::hasTypedInput(this) || (FAlgorithmEditor && FAlgorithmEditor->HasTypedInput());
    if (typed && !Dialogs::confirm(this, kCloseQuestion, Dialogs::Answer::No)) {
        AEvent->ignore();
        return;
    }
    QString error;
    if (!SaveMapSettings(&error)
        && !Dialogs::confirm(this,
                             QStringLiteral("Настройки карты не сохранены: %1\r\nЗакрыть окно всё равно?").arg(error),
                             Dialogs::Answer::No)) {
        AEvent->ignore();
        return;
    }
    FSaved = true;   // saved, or the user chose to leave without it
    QWidget::closeEvent(AEvent);
}

// ---- map tab ------------------------------------------------------------------------------------

void Tsettings::CreateMapTab()
{
    auto *col = new QVBoxLayout(map);
    col->setContentsMargins(10, 10, 10, 10);
    col->setSpacing(6);
    auto *form = new QFormLayout;
    form->setRowWrapPolicy(QFormLayout::WrapAllRows);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    col->addLayout(form);

    cmbMapSource = Selector(map, "cmbMapSource");
    for (const TMapSource &source : MapSourceTable())   // in the order of their ordinals
        cmbMapSource->addItem(source.Name);
    form->addRow(Caption(QStringLiteral("Источник карты:"), map), cmbMapSource);

    cmbCacheMode = Selector(map, "cmbCacheMode");
    for (const char *s : kCacheModes)
        cmbCacheMode->addItem(QString::fromUtf8(s));
    form->addRow(Caption(QStringLiteral("Режим кэша:"), map), cmbCacheMode);

    auto slider = [this, form](QSlider *&trk, QLabel *&lbl, const char *name, const char *lblName,
                               const QString &caption, int lo, int hi, int value) {
        trk = Tall(new QSlider(Qt::Horizontal, map));
        trk->setObjectName(QString::fromLatin1(name));
        trk->setRange(lo, hi);
        trk->setValue(value);
        trk->setPageStep(std::max(1, (hi - lo) / 16));
        TouchScroll::GuardWheel(trk);
        lbl = new QLabel(map);
        lbl->setObjectName(QString::fromLatin1(lblName));
        lbl->setMinimumWidth(70);
        lbl->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto *row = new QHBoxLayout;
        row->addWidget(trk, 1);
        row->addWidget(lbl);
        form->addRow(Caption(caption, map), row);
        connect(trk, &QSlider::valueChanged, this, &Tsettings::UpdateCacheLabels);
    };
    slider(trkMemCache, lblMemCache, "trkMemCache", "lblMemCache", QStringLiteral("Кэш в памяти:"), 16, 512, 64);
    slider(trkDiskCache, lblDiskCache, "trkDiskCache", "lblDiskCache", QStringLiteral("Кэш на диске:"), 100, 4096, 512);
    UpdateCacheLabels();

    chkUseCache = Tall(new QCheckBox(QStringLiteral("Использовать кэш"), map));
    chkUseCache->setObjectName(QStringLiteral("chkUseCache"));
    chkUseCache->setChecked(true);
    form->addRow(chkUseCache);

    cmbCoordFormat = Selector(map, "cmbCoordFormat");
    for (const char *s : kCoordFormats)
        cmbCoordFormat->addItem(QString::fromUtf8(s));
    form->addRow(Caption(QStringLiteral("Формат координат:"), map), cmbCoordFormat);

    cmbCoordSystem = Selector(map, "cmbCoordSystem");
    for (int i = 0; i < MapStatusLine::kSystemCount; ++i)
        cmbCoordSystem->addItem(MapStatusLine::SystemName(i));
    form->addRow(Caption(QStringLiteral("Система координат:"), map), cmbCoordSystem);

    lblExactSK42 = Caption(QStringLiteral("Точное преобразование СК-42 ↔ WGS84 (ГОСТ Р 51794-2008)"), map, true);
    lblExactSK42->setObjectName(QStringLiteral("lblExactSK42"));
    form->addRow(lblExactSK42);
    chkExactSK42 = Tall(new QCheckBox(QStringLiteral("Использовать точное преобразование"), map));
    chkExactSK42->setObjectName(QStringLiteral("chkExactSK42"));
    form->addRow(chkExactSK42);

    auto *buttons = new TButtonRow(map, QMargins(0, 8, 0, 0));
    btnClearCache = buttons->addButton(QStringLiteral("Очистить кэш"), 1);
    btnClearCache->setObjectName(QStringLiteral("btnClearCache"));
    BtnApply = buttons->addButton(QStringLiteral("Применить"), 1);
    BtnApply->setObjectName(QStringLiteral("BtnApply"));
    col->addWidget(buttons);
    col->addStretch(1);

    connect(btnClearCache, &QPushButton::clicked, this, &Tsettings::btnClearCacheClick);
    connect(BtnApply, &QPushButton::clicked, this, &Tsettings::BtnApplyClick);
}

void Tsettings::UpdateCacheLabels()
{
    lblMemCache->setText(QStringLiteral("%1 МБ").arg(trkMemCache->value()));
    lblDiskCache->setText(QStringLiteral("%1 МБ").arg(trkDiskCache->value()));
}

void Tsettings::LoadMapSettings()
{
    IniFile ini;
    ini.load(SettingsFile());   // a file that cannot be read gives the defaults
    const TMapSettings s = TMapSettings::Read(ini);
    const TMapOptions o = TMapOptions::Read(ini);
    const int sourceCount = int(MapSourceTable().size());
    cmbMapSource->setCurrentIndex(s.MapSource >= 0 && s.MapSource < sourceCount ? s.MapSource : 0);
    cmbCacheMode->setCurrentIndex(s.CacheMode);
    cmbCoordSystem->setCurrentIndex(s.CoordSystemIndex);
    trkMemCache->setValue(s.MemCacheMB);
    trkDiskCache->setValue(s.DiskCacheMB);
    chkUseCache->setChecked(s.UseCache);
    int format = 0;
    for (int i = 0; i < int(std::size(kCoordFormatCodes)); ++i)
        if (s.CoordFormat == QLatin1String(kCoordFormatCodes[i]))
            format = i;
    cmbCoordFormat->setCurrentIndex(format);
    chkExactSK42->setChecked(o.ExactSK42);
    UpdateCacheLabels();
}

bool Tsettings::SaveMapSettings(QString *AError)
{
    const QString path = SettingsFile();
    IniFile ini;
    if (!ini.load(path))
        backupAside(path, QStringLiteral("bad"));   // kept before it is replaced
    // the keys of this tab change; the rest of [Map] and the other sections stay as read
    TMapSettings s = TMapSettings::Read(ini);
    s.MapSource = cmbMapSource->currentIndex();
    s.CacheMode = cmbCacheMode->currentIndex();
    s.MemCacheMB = trkMemCache->value();
    s.DiskCacheMB = trkDiskCache->value();
    s.UseCache = chkUseCache->isChecked();
    const int format = cmbCoordFormat->currentIndex();
    s.CoordFormat = QString::fromLatin1(kCoordFormatCodes[format >= 0 ? format : 0]);
    s.CoordSystemIndex = cmbCoordSystem->currentIndex();
    s.Write(ini);
    TMapOptions o = TMapOptions::Read(ini);
    o.ExactSK42 = chkExactSK42->isChecked();
    o.Write(ini);
    QString error;
    if (ini.saveAs(path, &error)) {
        // the datum option holds for the whole process: the coordinate services follow it at once,
        // an open map window when it reloads its settings
        if (!maps())
            ExactDatum::SetEnabled(o.ExactSK42);
        return true;
    }
    if (AError)
        *AError = error;
    return false;
}

void Tsettings::BtnApplyClick()
{
    QString error;
    if (!SaveMapSettings(&error)) {
        Dialogs::error(this, QStringLiteral("Настройки карты не сохранены: %1").arg(error));
        return;
    }
    if (Tmaps *m = maps())
        m->ReloadSettings();
}

void Tsettings::btnClearCacheClick()
{
    Dialogs::message(this, QStringLiteral("Кэш будет очищен после перезапуска приложения (или при следующем применении настроек)."));
}

// ---- algorithm tab ------------------------------------------------------------------------------

void Tsettings::CreateAlgorithmTab()
{
    // The editor of the action checklists: its own scroll box fills the tab; it loads the list
    // and shows the first checklist when it is made.
    FAlgorithmLayout = new QVBoxLayout(algoritm);
    FAlgorithmLayout->setContentsMargins(0, 0, 0, 0);
    FAlgorithmEditor = new TAlgorithmEditor(algoritm);
    FAlgorithmEditor->setObjectName(QStringLiteral("AlgorithmEditor"));
    FAlgorithmLayout->addWidget(FAlgorithmEditor);
}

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
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    cmbPointType = Selector(PanelInput, "cmbPointType");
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
    for (QLineEdit *e : {edX, edY, edHeight})
        e->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    auto *saveRow = new TButtonRow(PanelInput, QMargins(0, 4, 0, 0));
    btnSavePoint = saveRow->addButton(QStringLiteral("Сохранить"), 1);
    btnSavePoint->setObjectName(QStringLiteral("btnSavePoint"));
    btnCancelEdit = saveRow->addButton(QStringLiteral("Отмена"), 1);
    btnCancelEdit->setObjectName(QStringLiteral("btnCancelEdit"));
    btnCancelEdit->hide();
    form->addRow(saveRow);
    col->addWidget(PanelInput);

    StringGridPoints = new QTableWidget(0, 6, db);
    StringGridPoints->setObjectName(QStringLiteral("StringGridPoints"));
    StringGridPoints->setHorizontalHeaderLabels({QStringLiteral("ID"), QStringLiteral("Тип"), QStringLiteral("Название"),
                                                 QStringLiteral("X (м)"), QStringLiteral("Y (м)"),
                                                 QStringLiteral("Высота (м)")});
    StringGridPoints->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGridPoints->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGridPoints->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGridPoints->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    StringGridPoints->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    StringGridPoints->verticalHeader()->setDefaultSectionSize(TouchScroll::kMinTargetPx);
    StringGridPoints->verticalHeader()->hide();
    StringGridPoints->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    StringGridPoints->horizontalHeader()->setStretchLastSection(true);
    // the header and five rows; more rows and wide columns follow a finger
    StringGridPoints->setFixedHeight(5 * TouchScroll::kMinTargetPx + 40);
    TouchScroll::Enable(StringGridPoints);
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

    ResetPointInputs();

    connect(btnSavePoint, &QPushButton::clicked, this, &Tsettings::btnSavePointClick);
    connect(btnCancelEdit, &QPushButton::clicked, this, &Tsettings::btnCancelEditClick);
    connect(StringGridPoints, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { StringGridPointsDblClick(row); });
    connect(btnDeletePoint, &QPushButton::clicked, this, &Tsettings::btnDeletePointClick);
    connect(btnShowOnMap, &QPushButton::clicked, this, &Tsettings::btnShowOnMapClick);
    connect(btnExport, &QPushButton::clicked, this, &Tsettings::btnExportClick);
    connect(btnImport, &QPushButton::clicked, this, &Tsettings::btnImportClick);
}

void Tsettings::FillPointsGrid()
{
    const TPointList &points = TPointsManager::GetInstance().GetAllPoints();
    StringGridPoints->clearContents();
    StringGridPoints->setRowCount(int(points.size()));
    int row = 0;
    for (const TPointRecord &p : points) {
        const int type = int(p.PointType);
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

void Tsettings::btnSavePointClick()
{
    // every failure keeps what was typed
    const QString name = edName->text().trimmed();
    if (name.isEmpty()) {
        Dialogs::error(this, QStringLiteral("Введите название точки."));
        return;
    }
    TPointRecord p;
    if (!ReadNumber(edX, p.X)) {
        Dialogs::error(this, QStringLiteral("Некорректное значение X."));
        return;
    }
    if (!ReadNumber(edY, p.Y)) {
        Dialogs::error(this, QStringLiteral("Некорректное значение Y."));
        return;
    }
    if (!ReadNumber(edHeight, p.Height)) {
        Dialogs::error(this, QStringLiteral("Некорректное значение высоты."));
        return;
    }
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
        FillPointsGrid();   // what the database holds now
        Dialogs::error(this, e.Message());
        return;
    }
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
    cmbPointType->setCurrentIndex(type >= 0 && type < cmbPointType->count() ? type : 0);
    edName->setText(p.Name);
    edX->setText(FormatNum(p.X));
    edY->setText(FormatNum(p.Y));
    edHeight->setText(FormatNum(p.Height));
    FEditingPointID = id;
    btnCancelEdit->show();
}

void Tsettings::btnDeletePointClick()
{
    const int row = StringGridPoints->currentRow();
    if (row < 0 || StringGridPoints->selectedItems().isEmpty() || !StringGridPoints->item(row, 0)) {
        Dialogs::message(this, QStringLiteral("Выберите точку для удаления."));
        return;
    }
    const QString name = StringGridPoints->item(row, 2) ? StringGridPoints->item(row, 2)->text() : QString();
    if (!Dialogs::confirm(this, QStringLiteral("Удалить точку \"%1\"?").arg(name), Dialogs::Answer::No))
        return;
    const int id = StringGridPoints->item(row, 0)->text().toInt();
    try {
        TPointsManager::GetInstance().DeletePoint(id);
    } catch (const EAppError &e) {
        FillPointsGrid();
        Dialogs::error(this, e.Message());
        return;
    }
    FillPointsGrid();
    if (FEditingPointID == id)
        btnCancelEditClick();
}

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
    const QString proposed = AppPaths::documentsFile(
        QStringLiteral("Kelvora_Backup_%1.json").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"))));
    QString file = Dialogs::saveFile(this, QStringLiteral("Экспорт всех данных"), proposed,
                                     QStringLiteral("JSON files (*.json)"));
    if (file.isEmpty())
        return;
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".json");
    Tmaps *m = maps();
    if (!m) {
        Dialogs::error(this, QStringLiteral("Форма карты не создана. Откройте карту хотя бы раз перед экспортом."));
        return;
    }
    QString error;
    if (!m->ExportAllDataToJson(file, &error))
        Dialogs::error(this, QStringLiteral("Резервная копия не сохранена: %1").arg(error));
}

void Tsettings::btnImportClick()
{
    const QString file = Dialogs::openFile(this, QStringLiteral("Импорт всех данных"), AppPaths::documentsDir(),
                                           QStringLiteral("JSON files (*.json)"));
    if (file.isEmpty())
        return;
    Tmaps *m = maps();
    if (!m) {
        Dialogs::error(this, QStringLiteral("Форма карты не создана. Откройте карту хотя бы раз перед импортом."));
        return;
    }
    QString error;
    const bool ok = m->ImportAllDataFromJson(file, &error);
    FillPointsGrid();
    if (!ok) {
        Dialogs::error(this, QStringLiteral("Данные не восстановлены: %1").arg(error));
        return;
    }
    // the restored map settings, so that closing this window does not write the old ones back
    LoadMapSettings();
    m->ShowDatabasePoints();
    Dialogs::message(this, QStringLiteral("Данные успешно восстановлены."));
}

// ---- interface tab ------------------------------------------------------------------------------

void Tsettings::CreateInterfaceTab()
{
    auto *col = new QVBoxLayout(tabInterface);
    col->setContentsMargins(10, 10, 10, 10);
    col->setSpacing(6);
    col->addWidget(Caption(QStringLiteral("Стиль оформления:"), tabInterface));
    cmbStyle = Selector(tabInterface, "cmbStyle");
    cmbStyle->addItems(AppStyles::StyleNames());
    col->addWidget(cmbStyle);
    auto *row = new TButtonRow(tabInterface, QMargins(0, 4, 0, 0));
    btnApplyStyle = row->addButton(QStringLiteral("Применить стиль"), 1);
    btnApplyStyle->setObjectName(QStringLiteral("btnApplyStyle"));
    col->addWidget(row);
    col->addStretch(1);

    IniFile ini;
    ini.load(SettingsFile());
    const int index = AppStyles::StyleIndex(ini.readString(AppInfo::InterfaceSection(), AppInfo::StyleKey()));
    cmbStyle->setCurrentIndex(index > 0 ? index - 1 : 0);

    connect(btnApplyStyle, &QPushButton::clicked, this, &Tsettings::btnApplyStyleClick);
}

void Tsettings::btnApplyStyleClick()
{
    const int index = cmbStyle->currentIndex();
    if (index < 0)
        return;
    const QString name = cmbStyle->currentText();
    if (!LoadStyle || !LoadStyle(index + 1)) {
        // the previous style stays, and so does the stored name
        Dialogs::error(this, QStringLiteral("Не удалось применить стиль: встроенный стиль «%1» не найден или повреждён.")
                                 .arg(name));
        return;
    }
    const QString path = SettingsFile();
    IniFile ini;
    if (!ini.load(path))
        backupAside(path, QStringLiteral("bad"));
    ini.writeString(AppInfo::InterfaceSection(), AppInfo::StyleKey(), name);
    QString error;
    if (!ini.saveAs(path, &error)) {
        Dialogs::error(this, QStringLiteral("Стиль применён, но не сохранён для следующего запуска: %1").arg(error));
        return;
    }
    Dialogs::message(this, QStringLiteral("Стиль применён."));
}

// ---- general tab --------------------------------------------------------------------------------

void Tsettings::CreateGeneralTab()
{
    auto *col = new QVBoxLayout(all);
    col->setContentsMargins(10, 10, 10, 10);
    col->setSpacing(10);
    lblTitle = Caption(QStringLiteral("Общие настройки и информация"), all, true);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont f = lblTitle->font();
    f.setPointSize(16);
    f.setBold(true);
    lblTitle->setFont(f);
    col->addWidget(lblTitle);
    auto *row = new TButtonRow(all, QMargins(0, 4, 0, 0));
    btnSupport = row->addButton(QStringLiteral("Написать в поддержку"), 1);
    btnSupport->setObjectName(QStringLiteral("btnSupport"));
    btnTelegram = row->addButton(QStringLiteral("Открыть Telegram"), 1);
    btnTelegram->setObjectName(QStringLiteral("btnTelegram"));
    col->addWidget(row);
    col->addStretch(1);
    connect(btnSupport, &QPushButton::clicked, this, &Tsettings::btnSupportClick);
    connect(btnTelegram, &QPushButton::clicked, this, &Tsettings::btnTelegramClick);
}

QString Tsettings::SupportMailLink()
{
    const QString subject = QStringLiteral("Orvek: Вопрос/предложение");
    const QString body = QStringLiteral("Опишите вашу проблему или предложение:\r\n\r\n");
    return QStringLiteral("mailto:") + AppInfo::SupportMail() + QStringLiteral("?subject=")
           + QString::fromLatin1(QUrl::toPercentEncoding(subject)) + QStringLiteral("&body=")
           + QString::fromLatin1(QUrl::toPercentEncoding(body));
}

void Tsettings::OpenLink(const QUrl &AUrl)
{
    if (!OpenUrl || !OpenUrl(AUrl))
        Dialogs::error(this, QStringLiteral("Не удалось открыть ссылку: %1").arg(AUrl.toString(QUrl::FullyEncoded)));
}

void Tsettings::btnSupportClick()
{
    OpenLink(QUrl(SupportMailLink(), QUrl::StrictMode));
}

void Tsettings::btnTelegramClick()
{
    OpenLink(QUrl(AppInfo::SupportTelegram(), QUrl::StrictMode));
}
