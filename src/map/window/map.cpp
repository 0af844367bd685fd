#include "map.h"
#include "MapFullData.h"
#include "uFormAreaDownload.h"
#include "uFormObjectManager.h"
#include "uDEMReader.h"
#include "uExactDatum.h"
#include "uGeocoder.h"
#include "uLocationInfo.h"

#include "AppInfo.h"
#include "AppPaths.h"
#include "AtomicFile.h"
#include "Dialogs.h"
#include "FormDesign.h"
#include "IniFile.h"
#include "Numbers.h"
#include "PostTo.h"
#include "TouchScroll.h"
#include "WindowSize.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGeoPositionInfo>
#include <QGeoPositionInfoSource>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

Tmaps *GMaps = nullptr;

qint64 MonotonicMs()
{
    static QElapsedTimer clock = [] { QElapsedTimer t; t.start(); return t; }();
    return clock.elapsed();
}

// ---------------------------------------------------------------- small controls

// The red dot with a white ring at the centre of the map.
class TCrosshair : public QWidget
{
public:
    explicit TCrosshair(QWidget *AParent) : QWidget(AParent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setStyleSheet(QStringLiteral("background: transparent; border: none;"));   // whatever the style
        setFixedSize(12, 12);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor::fromRgba(0xFFFFFFFFu), 2));
        p.setBrush(QColor::fromRgba(0xFFFF0000u));
        p.drawEllipse(QRectF(1, 1, 10, 10));
    }
};

// The half-transparent white bar behind the status line.
class TStatusBar : public QWidget
{
public:
    explicit TStatusBar(QWidget *AParent) : QWidget(AParent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor::fromRgba(0xAAFFFFFFu));
    }
};

QToolButton *MakeButton(QWidget *AParent, const QString &AText, const char *AName)
{
    auto *b = new QToolButton(AParent);
    b->setObjectName(QLatin1String(AName));
    b->setText(AText);
    b->setFixedSize(TouchScroll::kMinTargetPx, TouchScroll::kMinTargetPx);
    b->setFocusPolicy(Qt::NoFocus);
    // drawn over the map, so the same in every style: dark text on a light face
    b->setStyleSheet(QStringLiteral(
        "QToolButton { background-color: rgba(255,255,255,235); color: #000000; border: 1px solid #505050;"
        " border-radius: 6px; font-size: 22px; font-weight: bold; }"
        "QToolButton:pressed { background-color: rgba(200,200,200,235); }"));
    return b;
}

} // namespace

// ---------------------------------------------------------------- the window

Tmaps::Tmaps(QWidget *AOwner, QGeoPositionInfoSource *ALocationSensor)
    : QWidget(AOwner)
{
    FormCreate(ALocationSensor);
}

Tmaps::~Tmaps()
{
    FormDestroy();
}

qint64 Tmaps::Now() const
{
    return FClock ? FClock() : MonotonicMs();
}

void Tmaps::FormCreate(QGeoPositionInfoSource *ALocationSensor)
{
    // 1. size, caption, background
    setWindowTitle(QStringLiteral("Карта"));
    WindowSize::FitAndCentre(this, QSize(400, 600), parentWidget());
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    FFormClosing = false;
    FResults = std::make_unique<TPostTarget>(this);

    // 2. location sensor
    FLocationSensor = ALocationSensor ? ALocationSensor : QGeoPositionInfoSource::createDefaultSource(this);
    if (FLocationSensor) {
        FLocationSensor->setParent(this);
        connect(FLocationSensor, &QGeoPositionInfoSource::positionUpdated, this,
                [this](const QGeoPositionInfo &info) { LocationSensor1LocationChanged(info); });
        StartLocationSensor();
    }

    // 3. settings
    FSettingsFile = MapSettingsFile::Path();
    LoadSettings();

    // 4. elevation reader
    const QString demDir = AppPaths::documentsDir() + QStringLiteral("/") + AppInfo::FolderName() + QStringLiteral("/DEM");
    FBackground = std::make_shared<TMapBackground>();
    FBackground->Reader = std::make_shared<TDEMReader>(demDir);
    FBackground->Reader->SetDEMSource(dsLocalThenOnline);
    FBackground->Reader->SetOnlineProvider(odpOpenElevation);
    FBackground->Reader->LoadDirectory(demDir);
    // 5. geocoder and location information; the geocoder is freed on this thread even when a
    // request running in the background lets go of it last
    FBackground->Geocoder = std::shared_ptr<TGeocoder>(new TGeocoder, [](TGeocoder *AGeocoder) {
        if (QThread::currentThread() == qApp->thread())
            delete AGeocoder;
        else
            QMetaObject::invokeMethod(qApp, [AGeocoder] { delete AGeocoder; }, Qt::QueuedConnection);
    });
    FBackground->Geocoder->SetAPIKey(QString());
    FBackground->LocationInfo =
        std::make_shared<TLocationInfoHelper>(FBackground->Reader, FBackground->Geocoder.get(), nullptr);
    const QStringList refused = FBackground->Reader->RefusedFiles();
    if (!refused.isEmpty())
        Dialogs::error(this, QStringLiteral("Файлы высот не загружены (файл повреждён или не того размера): %1")
                                 .arg(refused.join(QStringLiteral(", "))));

    // 6. controls, events, settings applied
    CreateControls();
    FMapControl->OnCenterChanged = [this](const TGeoPoint &) { UpdateCoordLabel(); };
    FMapControl->OnZoomChanged = [this](int) { UpdateCoordLabel(); };
    FMapControl->OnShowContextMenu = [this](const TGeoPoint &p) { MapShowContextMenu(p); };
    // whatever changes the layer (the long-tap dialogs, the polygon API, a full-data import, the
    // database overlay), an open object manager follows it and never lists a freed object
    TUserObjectManager *layer = FMapControl->UserLayer();
    layer->OnAdded = [this](TUserObject *o) {
        if (FObjectManager)
            FObjectManager->LayerAdded(o);
    };
    layer->OnRemoving = [this](TUserObject *o) {
        if (FObjectManager)
            FObjectManager->LayerRemoving(o);
    };
    layer->OnClearing = [this] {
        if (FObjectManager)
            FObjectManager->LayerClearing();
    };
    // Nothing of the map is on screen before the window is shown: the view has no size until
    // then (its first resize comes with the showing), so placing the centre and the zoom here
    // and again for the autosave loads no tiles that would never be seen.
    FMapControl->Viewport()->Resize(0, 0);
    ApplySettings();
    if (FEarlyFix) {
        const std::unique_ptr<QGeoPositionInfo> fix = std::move(FEarlyFix);
        LocationSensor1LocationChanged(*fix);
    }

    // 7. status line refresh
    FUpdateTimer = new QTimer(this);
    FUpdateTimer->setInterval(200);
    connect(FUpdateTimer, &QTimer::timeout, this, &Tmaps::UpdateCoordLabel);
    FUpdateTimer->start();
    FCurrentElevation = 0;
    FCurrentZone = 0;
    FIsElevRequestPending = false;

    // 8. user objects
    FUserObjectsFile = MapFullData::ObjectsPath();
    QDir().mkpath(QFileInfo(FUserObjectsFile).absolutePath());
    if (FShowUserObjects)
        LoadUserObjects();

    // 9. what the last close left behind, where it is newer than the window's own files
    ImportAutosave();

    // 10. the points database: a change anywhere (settings editor, assessment window, a restore)
    // redraws its overlay here
    connect(&TPointsManager::GetInstance(), &TPointsManager::PointsChanged, this, &Tmaps::DatabaseChanged);
    // an overlay kept in the objects file from an earlier session is drawn again from the database,
    // which may have changed since: the map never shows a point where it no longer is
    const auto &objects = FMapControl->UserLayer()->GetObjects();
    if (std::any_of(objects.begin(), objects.end(),
                    [](const auto &o) { return o->Name().startsWith(QLatin1String("DB:")); }))
        DatabaseChanged();

    // 11. the one map window
    GMaps = this;
}

void Tmaps::FormDestroy()
{
    FFormClosing = true;
    if (FBackground) {
        // requests still running find the flag and hand nothing back; they keep the reader
        // alive until they return, the window does not wait for them
        FBackground->Closing = true;
        FBackground->Reader->CancelRequests();
        FBackground.reset();
    }
    if (FResults)
        FResults->Drop();
    if (FUpdateTimer)
        FUpdateTimer->stop();
    if (FLocationSensor)
        FLocationSensor->stopUpdates();
    // the dialogs opened over the map are its children: freed with it, their results dropped
    FContextMenu.reset();
    // the object manager stops its export or import and goes first: nothing of it outlives the layer
    delete FObjectManager.data();
    if (FMapControl) {
        TUserObjectManager *layer = FMapControl->UserLayer();
        layer->OnAdded = nullptr;
        layer->OnRemoving = nullptr;
        layer->OnClearing = nullptr;
    }
    if (FShowUserObjects)
        SaveUserObjects();
    SaveSettings();
    if (GMaps == this)
        GMaps = nullptr;
    ExportAllDataToJson(MapFullData::AutosavePath());
}

void Tmaps::CreateControls()
{
    FMapControl = new TMapControl(this);
    FMapControl->setGeometry(rect());

    FCrosshairCircle = new TCrosshair(this);

    FBtnZoomIn = MakeButton(this, QStringLiteral("+"), "FBtnZoomIn");
    FBtnZoomOut = MakeButton(this, QStringLiteral("-"), "FBtnZoomOut");
    FBtnCenter = MakeButton(this, QStringLiteral("C"), "FBtnCenter");
    FBtnObjects = MakeButton(this, QStringLiteral("📦"), "FBtnObjects");
    FBtnKmGrid = MakeButton(this, QStringLiteral("км"), "FBtnKmGrid");
    FBtnKmGrid->setCheckable(true);
    FBtnKmGrid->setToolTip(QStringLiteral("Километровая сетка СК-42"));
    // lit while the grid is shown; the caption a little smaller to fit two letters
    FBtnKmGrid->setStyleSheet(FBtnKmGrid->styleSheet()
                              + QStringLiteral("QToolButton { font-size: 18px; }"
                                               "QToolButton:checked { background-color: rgba(255,214,102,240); }"));
    connect(FBtnZoomIn, &QToolButton::clicked, this, &Tmaps::BtnZoomInClick);
    connect(FBtnZoomOut, &QToolButton::clicked, this, &Tmaps::BtnZoomOutClick);
    connect(FBtnCenter, &QToolButton::clicked, this, &Tmaps::BtnCenterClick);
    connect(FBtnObjects, &QToolButton::clicked, this, &Tmaps::BtnObjectsClick);
    connect(FBtnKmGrid, &QToolButton::clicked, this, &Tmaps::BtnKmGridClick);

    FStatusBar = new TStatusBar(this);
    FLblCoord = new QLabel(FStatusBar);
    FLblCoord->setObjectName(QStringLiteral("FLblCoord"));
    FLblCoord->setAlignment(Qt::AlignCenter);
    FLblCoord->setWordWrap(true);
    FLblCoord->setAttribute(Qt::WA_TransparentForMouseEvents);
    FLblCoord->setStyleSheet(QStringLiteral("QLabel { color: #000000; background: transparent; font-size: 13px; }"));
    FLblCoord->setText(QStringLiteral("Координаты: -- | Зум: -- | Высота: --"));

    // shown while the area of a download is drawn; fixed colours over the map, as the status line
    FAreaPickBar = new TStatusBar(this);
    FAreaPickBar->setObjectName(QStringLiteral("FAreaPickBar"));
    auto *pickRow = new QHBoxLayout(FAreaPickBar);
    pickRow->setContentsMargins(8, 4, 8, 4);
    auto *pickText = new QLabel(QStringLiteral("Проведите пальцем по карте, чтобы выделить район"), FAreaPickBar);
    pickText->setObjectName(QStringLiteral("FLblAreaPick"));
    pickText->setWordWrap(true);
    pickText->setStyleSheet(QStringLiteral("QLabel { color: #000000; background: transparent; font-size: 15px; }"));
    FBtnAreaPickCancel = new QPushButton(QStringLiteral("Отмена"), FAreaPickBar);
    FBtnAreaPickCancel->setObjectName(QStringLiteral("FBtnAreaPickCancel"));
    FBtnAreaPickCancel->setMinimumSize(96, TouchScroll::kMinTargetPx);
    FBtnAreaPickCancel->setStyleSheet(QStringLiteral(
        "QPushButton { background-color: #ffffff; color: #000000; border: 1px solid #505050; border-radius: 6px;"
        " font-size: 16px; padding: 0 10px; }"
        "QPushButton:pressed { background-color: #c8c8c8; }"));
    pickRow->addWidget(pickText, 1);
    pickRow->addWidget(FBtnAreaPickCancel);
    connect(FBtnAreaPickCancel, &QPushButton::clicked, this, [this] { EndAreaPick(); });
    FAreaPickBar->hide();
    LayoutButtons();
}

void Tmaps::StartAreaPick(TFormAreaDownload *AForm)
{
    FAreaPickForm = AForm;
    FAreaPickBar->show();
    LayoutButtons();
    QPointer<Tmaps> self(this);
    FMapControl->StartAreaPick([self](const TGeoPoint &ANorthWest, const TGeoPoint &ASouthEast) {
        if (!self)
            return;
        if (self->FAreaPickForm)
            self->FAreaPickForm->SetArea(TAreaDownload::ViewArea(ANorthWest, ASouthEast), true);
        self->EndAreaPick();
    });
}

void Tmaps::EndAreaPick()
{
    FMapControl->CancelAreaPick();
    FAreaPickBar->hide();
    if (FAreaPickForm) {
        FAreaPickForm->show();
        FAreaPickForm->raise();
        FAreaPickForm->activateWindow();
    }
    FAreaPickForm = nullptr;
}

void Tmaps::LayoutButtons()
{
    const int w = width(), h = height();
    if (FMapControl)
        FMapControl->setGeometry(0, 0, w, h);
    if (FBtnZoomIn) {
        FBtnZoomIn->move(w - 52, h - 208);
        FBtnZoomOut->move(w - 52, h - 156);
        FBtnCenter->move(w - 52, h - 104);
        FBtnObjects->move(8, h - 104);
        FBtnKmGrid->move(8, h - 156);
        for (QWidget *b : {static_cast<QWidget *>(FBtnZoomIn), static_cast<QWidget *>(FBtnZoomOut),
                           static_cast<QWidget *>(FBtnCenter), static_cast<QWidget *>(FBtnObjects),
                           static_cast<QWidget *>(FBtnKmGrid)})
            b->raise();
    }
    if (FStatusBar) {
        // 40 high, taller when the line wraps on a narrow window
        const int textHeight = FLblCoord->heightForWidth(w - 8);
        const int barHeight = std::max(40, textHeight + 8);
        FStatusBar->setGeometry(0, 0, w, barHeight);
        FLblCoord->setGeometry(4, 0, w - 8, barHeight);
        FStatusBar->raise();
        if (FAreaPickBar) {
            const int pickHeight = std::max(FAreaPickBar->sizeHint().height(),
                                            FAreaPickBar->layout()->heightForWidth(w));
            FAreaPickBar->setGeometry(0, barHeight, w, pickHeight);
            FAreaPickBar->raise();
        }
        // the grid's labels keep clear of the status line and of the attribution line
        if (FMapControl) {
            FMapControl->KmGrid()->SetLabelMargins(QMarginsF(0, barHeight, 0, 18));
            // nor under the buttons or the scale bar (at most 120 px and its text, bottom left)
            QVector<QRectF> keepOut{QRectF(0, h - 40, 190, 40)};
            for (QWidget *b : {static_cast<QWidget *>(FBtnZoomIn), static_cast<QWidget *>(FBtnZoomOut),
                               static_cast<QWidget *>(FBtnCenter), static_cast<QWidget *>(FBtnObjects),
                               static_cast<QWidget *>(FBtnKmGrid)})
                if (b)
                    keepOut.append(QRectF(b->geometry()));
            FMapControl->KmGrid()->SetLabelKeepOut(keepOut);
        }
    }
    if (FBusySign && FBusySign->isVisible()) {
        const int top = FStatusBar ? FStatusBar->geometry().bottom() + 8 : 8;
        const int bw = std::min(w - 16, FBusySign->sizeHint().width() + 16);
        FBusySign->setGeometry((w - bw) / 2, top, bw, std::max(TouchScroll::kMinTargetPx, FBusySign->sizeHint().height()));
        FBusySign->raise();
    }
    if (FCrosshairCircle) {
        FCrosshairCircle->move((w - 12) / 2, (h - 12) / 2);
        FCrosshairCircle->raise();
    }
}

void Tmaps::resizeEvent(QResizeEvent *AEvent)
{
    QWidget::resizeEvent(AEvent);
    LayoutButtons();
}

void Tmaps::closeEvent(QCloseEvent *AEvent)
{
    // the long-tap menu goes with the map; the dialogs opened over it close themselves when it
    // hides, without asking, whether it is then freed or, kept by the application, only hidden
    FContextMenu.reset();
    if (FObjectManager)
        FObjectManager->close();
    QWidget::closeEvent(AEvent);
}

// ---------------------------------------------------------------- settings file

void Tmaps::LoadSettings()
{
    IniFile ini;
    ini.load(FSettingsFile);   // a missing or unreadable file leaves the defaults
    const TMapSettings s = TMapSettings::Read(ini);
    FCoordFormat = s.CoordFormat;
    FCoordType = s.CoordType;
    FUseCache = s.UseCache;
    FMapSource = TMapSourceType(s.MapSource);
    FLastCenterLat = s.LastCenterLat;
    FLastCenterLon = s.LastCenterLon;
    FLastZoom = s.LastZoom;
    FCacheMode = TCacheMode(s.CacheMode);
    FMemCacheMB = s.MemCacheMB;
    FDiskCacheMB = s.DiskCacheMB;
    FCoordSystemIndex = s.CoordSystemIndex;
    FShowUserObjects = s.ShowUserObjects;
    FOptions = TMapOptions::Read(ini);
    // the datum option holds for the whole process: the service conversions follow the map's
    ExactDatum::SetEnabled(FOptions.ExactSK42);
}

void Tmaps::SaveSettings()
{
    IniFile ini;
    if (!ini.load(FSettingsFile))
        backupAside(FSettingsFile, QStringLiteral("bad"));   // kept before it is replaced
    TMapSettings s;
    s.CoordFormat = FCoordFormat;
    s.CoordType = FCoordType;
    s.UseCache = FUseCache;
    s.MapSource = int(FMapSource);
    const TGeoPoint c = FMapControl->Center();
    s.LastCenterLat = c.Lat;
    s.LastCenterLon = c.Lon;
    s.LastZoom = FMapControl->Zoom();
    s.CacheMode = int(FCacheMode);
    s.MemCacheMB = FMemCacheMB;
    s.DiskCacheMB = FDiskCacheMB;
    s.CoordSystemIndex = FCoordSystemIndex;
    s.ShowUserObjects = FShowUserObjects;
    s.Write(ini);
    ini.saveAs(FSettingsFile);
}

void Tmaps::ApplySettings()
{
    const auto &table = MapSourceTable();
    const auto it = table.constFind(FMapSource);
    const TMapSource source = it != table.constEnd() ? *it : table.value(mstOSMStandard);
    const TMapSource current = FMapControl->MapSource();
    // the same source again would only drop the pictures of the view and load them anew
    if (source.SourceType != current.SourceType || source.URLTemplate != current.URLTemplate)
        FMapControl->SetMapSource(source);
    FMBTiles.reset();   // an MBTiles file open until now gives way to the chosen source
    FMapControl->SetCacheMode(FCacheMode);
    FMapControl->SetCacheLimits(FMemCacheMB, FDiskCacheMB);
    if (FLastCenterLat != 0 || FLastCenterLon != 0)
        FMapControl->SetCenter(TGeoPoint{FLastCenterLat, FLastCenterLon});
    if (FLastZoom > 0)
        FMapControl->SetZoom(FLastZoom);
    FMapControl->SetShowKmGrid(FOptions.ShowKmGrid);
    if (FBtnKmGrid)
        FBtnKmGrid->setChecked(FOptions.ShowKmGrid);
}

void Tmaps::BtnKmGridClick()
{
    FOptions.ShowKmGrid = !FMapControl->ShowKmGrid();
    FMapControl->SetShowKmGrid(FOptions.ShowKmGrid);
    FBtnKmGrid->setChecked(FOptions.ShowKmGrid);
    // only this key changes: the others stay as the file has them
    IniFile ini;
    QString error;
    if (QFileInfo::exists(FSettingsFile) && !ini.load(FSettingsFile, &error)) {
        Dialogs::error(this, QStringLiteral("Настройка сетки не сохранена: файл настроек не читается (%1).").arg(error));
        return;
    }
    TMapOptions options = TMapOptions::Read(ini);
    options.ShowKmGrid = FOptions.ShowKmGrid;
    options.Write(ini);
    if (!ini.saveAs(FSettingsFile, &error))
        Dialogs::error(this, QStringLiteral("Настройка сетки не сохранена: %1").arg(error));
}

void Tmaps::ReloadSettings()
{
    LoadSettings();
    // the settings may have changed how SK-42 is taken to WGS84: the grid's nodes are found again
    FMapControl->KmGrid()->Invalidate();
    ApplySettings();
    UpdateCoordLabel();
}

// ---------------------------------------------------------------- status line

void Tmaps::UpdateCoordLabel()
{
    if (FFormClosing || !FMapControl)
        return;
    const TGeoPoint c = FMapControl->Center();
    const TDisplayCoord coord = MapStatusLine::ConvertForDisplay(FCoordSystemIndex, c.Lat, c.Lon);
    if (FCoordSystemIndex == 3 || FCoordSystemIndex == 4)
        FCurrentZone = coord.Zone;

    // The elevation belongs to the centre it was asked for: asked again once the centre has
    // stayed put for a moment after a move, and after a pause when no value came.
    const qint64 now = Now();
    if (c.Lat != FSeenCenter.Lat || c.Lon != FSeenCenter.Lon) {
        FSeenCenter = c;
        FSeenSince = now;
    }
    const bool here = FHasElevationCenter && FElevationCenter.Lat == c.Lat && FElevationCenter.Lon == c.Lon;
    QString elevation;
    if (FIsElevRequestPending)
        elevation = QStringLiteral("…");
    else if (here && FCurrentElevation != 0)
        elevation = Numbers::fmt("%.0f м", FCurrentElevation);
    else
        elevation = QStringLiteral("—");

    FLblCoord->setText(MapStatusLine::Text(coord, FCoordSystemIndex, FCoordFormat, FCoordType, FMapControl->Zoom(),
                                           elevation));
    if (FStatusBar && FLblCoord->heightForWidth(width() - 8) + 8 != FStatusBar->height())
        LayoutButtons();

    if (!FIsElevRequestPending && now - FSeenSince >= kElevationSettleMs) {
        if (!here || (FCurrentElevation == 0 && now - FElevationAnsweredAt >= kElevationRetryMs))
            UpdateElevation();
    }
}

// ---------------------------------------------------------------- elevation

void Tmaps::UpdateElevation()
{
    if (FIsElevRequestPending || FFormClosing || !FBackground)
        return;
    const TGeoPoint centre = FMapControl->Center();
    ++FElevationRequests;
    // the loaded SRTM tiles first, on this thread: they answer at once
    const double local = FBackground->Reader->GetElevation(centre);
    if (std::isfinite(local)) {
        ElevationArrived(centre, local);
        return;
    }
    FIsElevRequestPending = true;
    const std::shared_ptr<TMapBackground> background = FBackground;
    const TPostTarget results = *FResults;
    Tmaps *window = this;   // reached only through results, which drops the call once it is gone
    QThreadPool::globalInstance()->start([background, results, centre, window] {
        double value = std::numeric_limits<double>::quiet_NaN();
        if (!background->Closing)
            value = background->Reader->GetElevationOnline(centre);
        if (!background->Closing)
            postTo(results, [window, centre, value] { window->ElevationArrived(centre, value); });
    });
    UpdateCoordLabel();
}

// ---------------------------------------------------------------- location information

void Tmaps::ShowLocationInfo(const TGeoPoint &APoint)
{
    if (FFormClosing || !FBackground)
        return;
    const std::shared_ptr<TMapBackground> background = FBackground;
    const TPostTarget results = *FResults;
    Tmaps *window = this;   // reached only through results, which drops the call once it is gone
    ++FLocationInfoPending;
    ShowBusySign();
    QThreadPool::globalInstance()->start([background, results, APoint, window] {
        QString text;
        bool unreachable = false;
        if (!background->Closing) {
            try {
                text = LocationInfoText(background->LocationInfo->GetInfo(APoint));
            } catch (const EGeocoderUnreachable &) {
                unreachable = true;
            } catch (const std::exception &) {
                // the service answered without a place (the open sea): nothing to show
            }
        }
        if (!background->Closing)
            postTo(results, [window, text, unreachable] { window->LocationInfoArrived(text, unreachable); });
    });
}

void Tmaps::ShowBusySign()
{
    if (!FBusySign) {
        FBusySign = new QLabel(this);
        FBusySign->setObjectName(QStringLiteral("FBusySign"));
        FBusySign->setAlignment(Qt::AlignCenter);
        FBusySign->setAttribute(Qt::WA_TransparentForMouseEvents);
        FBusySign->setStyleSheet(QStringLiteral(
            "QLabel { color: #ffffff; background: rgba(0, 0, 0, 200); border-radius: 8px; font-size: 15px; padding: 6px; }"));
        FBusySign->setText(QStringLiteral("⏳ Запрос сведений о местности…"));
    }
    FBusySign->setVisible(FLocationInfoPending > 0);
    LayoutButtons();
}

void Tmaps::LocationInfoArrived(const QString &AText, bool AUnreachable)
{
    if (FFormClosing)
        return;
    FLocationInfoPending = std::max(0, FLocationInfoPending - 1);
    ShowBusySign();
    if (AUnreachable)
        Dialogs::error(this, QStringLiteral("Нет связи с сервисом. Сведения о местности не получены: проверьте "
                                            "подключение к сети."));
    else if (!AText.isEmpty())
        Dialogs::message(this, AText);
}

void Tmaps::ElevationArrived(const TGeoPoint &APoint, double AElevation)
{
    if (FFormClosing)
        return;
    FIsElevRequestPending = false;
    FElevationCenter = APoint;
    FHasElevationCenter = true;
    FElevationAnsweredAt = Now();
    FCurrentElevation = std::isfinite(AElevation) ? AElevation : 0;
    UpdateCoordLabel();
}

// ---------------------------------------------------------------- buttons

void Tmaps::BtnZoomInClick()
{
    FMapControl->ZoomIn();
}

void Tmaps::BtnZoomOutClick()
{
    FMapControl->ZoomOut();
}

void Tmaps::BtnCenterClick()
{
    if (FGPSLocation.Lat == 0 && FGPSLocation.Lon == 0) {
        Dialogs::message(this, QStringLiteral("GPS координаты ещё не получены. Проверьте разрешения и включите геолокацию."));
        return;
    }
    FMapControl->SetCenter(FGPSLocation);
    if (FMapControl->Zoom() < 15)
        FMapControl->SetZoom(15);
}

void Tmaps::BtnObjectsClick()
{
    ShowObjectManager();
}

TFormObjectManager *Tmaps::ObjectManager()
{
    if (!FObjectManager) {
        auto *form = new TFormObjectManager(this);
        form->setAttribute(Qt::WA_DeleteOnClose);
        form->SetMapControl(FMapControl);
        form->SetObjectManager(FMapControl->UserLayer());
        // closed with OK: the map shows and keeps what was changed in the manager
        form->OnClose = [this](TFormObjectManager *f) {
            if (FObjectManager == f)
                FObjectManager.clear();   // freed by its close: the next "📦" makes a new one
            if (f->ModalResultValue() == 1 && !FFormClosing) {
                FMapControl->update();
                SaveUserObjects();
            }
        };
        FObjectManager = form;
    }
    return FObjectManager;
}

void Tmaps::ShowObjectManager()
{
    if (FFormClosing)
        return;
    TFormObjectManager *form = ObjectManager();
    form->show();
    form->raise();
    form->activateWindow();
}

// ---------------------------------------------------------------- position

void Tmaps::StartLocationSensor()
{
    if (FLocationSensor)
        FLocationSensor->startUpdates();
}

void Tmaps::LocationSensor1LocationChanged(const QGeoPositionInfo &AInfo)
{
    if (FFormClosing || !AInfo.isValid() || !AInfo.coordinate().isValid())
        return;
    const QGeoCoordinate c = AInfo.coordinate();
    FGPSLocation = TGeoPoint{c.latitude(), c.longitude()};
    if (!FMapControl) {
        // a source may answer as soon as it starts, before the map exists: shown once it does
        FEarlyFix = std::make_unique<QGeoPositionInfo>(AInfo);
        return;
    }
    const bool hasAltitude = c.type() == QGeoCoordinate::Coordinate3D && std::isfinite(c.altitude());
    const double speed = AInfo.hasAttribute(QGeoPositionInfo::GroundSpeed) ? AInfo.attribute(QGeoPositionInfo::GroundSpeed) : 0;
    TTrackPoint point = TTrackPoint::Create(FGPSLocation, hasAltitude ? c.altitude() : 0, speed,
                                            AInfo.timestamp().isValid() ? AInfo.timestamp().toLocalTime()
                                                                       : QDateTime::currentDateTime());
    point.HasElevation = hasAltitude;
    point.HasSpeed = AInfo.hasAttribute(QGeoPositionInfo::GroundSpeed);
    if (AInfo.hasAttribute(QGeoPositionInfo::HorizontalAccuracy))
        point.Accuracy = AInfo.attribute(QGeoPositionInfo::HorizontalAccuracy);
    FMapControl->GPSLocationChanged(point);   // the position mark, and the track while one is recorded
    UpdateCoordLabel();
}

// ---------------------------------------------------------------- the one map window

Tmaps *maps()
{
    return GMaps;
}

Tmaps *EnsureMaps()
{
    if (GMaps)
        return GMaps;
    auto *window = new Tmaps();
    window->FKeptByApplication = true;
    window->setProperty(kKeptOnCloseProperty, true);
    // hidden when closed, freed (and its files written) when the application ends
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, window, &QObject::deleteLater);
    return window;
}
