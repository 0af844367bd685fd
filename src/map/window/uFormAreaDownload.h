#pragma once
// The window "Скачать район" opened from the map's long-tap menu: the tiles of an area of the map
// (the visible part of the map, or a rectangle drawn on it) at a range of zooms are downloaded into the tile cache, so that the
// map shows the area later without a network (the cache-only mode). Before the start it shows how
// many tiles that is and about how much disk space they take, and why a source refuses that many;
// while it runs, a progress bar and "Отмена"; at the end, what was done. Closing it while it runs
// asks first; tiles already downloaded stay in the cache, and a new run downloads only the rest.
#include "uAreaDownload.h"
#include "uGeoMath.h"
#include <QDialog>
#include <QList>
#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSpinBox;

class TFormAreaDownload : public QDialog
{
public:
    // ACache: the map's tile cache; ASource: the map's source; AArea: the area (West > East when
    // it crosses the 180th meridian); AZoom: the map's zoom (the first zoom offered);
    // ADiskCacheMB: the size the disk cache is trimmed to (0: not known).
    TFormAreaDownload(QWidget *AOwner, TTileCacheManager *ACache, const TMapSource &ASource, const TGeoBounds &AArea,
                      int AZoom, int ADiskCacheMB = 0);
    ~TFormAreaDownload() override;

    // The tiles of the chosen zooms and their estimated size, as shown.
    qint64 TileCount() const { return FCount; }
    qint64 EstimatedBytes() const { return FCount * FTileBytes; }
    bool Running() const { return FJob && FJob->IsRunning(); }
    TAreaDownload *Job() const { return FJob.get(); }
    TGeoBounds Area() const { return FArea; }

    // The area to download, chosen again (ADrawn: a rectangle drawn on the map, else the visible
    // part of the map); the count and size follow.
    void SetArea(const TGeoBounds &AArea, bool ADrawn);
    // Shows "Выделить на карте", which hides the window and calls APick (the map window lets the
    // user draw the rectangle, then calls SetArea and shows the window again).
    void SetAreaPicker(std::function<void()> APick);

    // "Скачать": refuses with an error message what the source's policy refuses; otherwise starts.
    void StartClick();
    // "Отмена": stops a running download (tiles already stored stay), else closes the window.
    void CancelClick();

    // Called when a download has ended (the map refreshes its tiles).
    std::function<void(TAreaOutcome)> OnDownloadFinished;
    // Download threads of a job and their timeouts (tests use short ones).
    int FWorkers = 2;
    HttpClient::Timeouts FTimeouts{10000, 15000};

    QScrollArea *FScrollBox = nullptr;
    QLabel *FLblArea = nullptr;
    QLabel *FLblSource = nullptr;
    QPushButton *FBtnPickArea = nullptr;
    QSpinBox *FZoomFrom = nullptr;
    QSpinBox *FZoomTo = nullptr;
    QList<QPushButton *> FZoomButtons;   // "−" and "+" of "от", then of "до"
    QLabel *FLblCount = nullptr;
    QLabel *FLblNote = nullptr;
    QProgressBar *FProgress = nullptr;
    QLabel *FLblProgress = nullptr;
    QPushButton *FBtnStart = nullptr;
    QPushButton *FBtnCancel = nullptr;

protected:
    void closeEvent(QCloseEvent *AEvent) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void UpdateEstimate();
    void ShowArea(bool ADrawn);
    void ShowProgress(const TAreaProgress &AProgress);
    void JobFinished(TAreaOutcome AOutcome, const TAreaProgress &AProgress);
    void SetRunning(bool ARunning);

    TTileCacheManager *FCache;
    TMapSource FSource;
    TGeoBounds FArea;
    int FDiskCacheMB;
    qint64 FCount = 0;
    qint64 FTileBytes = 0;
    bool FTileBytesFromCache = false;
    std::unique_ptr<TAreaDownload> FJob;
    std::function<void()> FPickArea;
    bool FClosing = false;
};
