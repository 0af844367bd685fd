#pragma once
// The small window "Положение светил" opened from the map's long-tap menu: where the sun and the
// moon stand at a point, their rise and set times and the moon's phase, for now or for a chosen
// date and time. The services are asked on a worker thread; the labels change when the answer
// comes back, and an answer for an older request or for a closed window is dropped. It closes
// when its owner's window hides or closes.
#include "PostTo.h"
#include "uAstronomy.h"
#include "uGeoMath.h"
#include <QDateTime>
#include <QDialog>

class QDateEdit;
class QLabel;
class QPushButton;
class QScrollArea;
class QTimeEdit;
class QToolButton;

class TFormAstronomy : public QDialog
{
public:
    explicit TFormAstronomy(QWidget *AOwner = nullptr);
    ~TFormAstronomy() override;

    // Stores the point and queues one update for the present moment.
    void SetLocation(const TGeoPoint &APoint);
    TGeoPoint Location() const { return FLocation; }

    // Asks for the positions at the local time ALocal (on a worker thread); the labels follow
    // when the answer arrives.
    void UpdateData(const QDateTime &ALocal);
    // Requests sent and not yet answered.
    bool Busy() const { return FPending > 0; }

    TGeoPoint FLocation;
    QScrollArea *FScrollBox = nullptr;
    QLabel *FLblSunAzimuth = nullptr;
    QLabel *FLblSunElevation = nullptr;
    QLabel *FLblSunRise = nullptr;
    QLabel *FLblSunSet = nullptr;
    QLabel *FLblMoonAzimuth = nullptr;
    QLabel *FLblMoonElevation = nullptr;
    QLabel *FLblMoonPhase = nullptr;
    QLabel *FLblMoonIllum = nullptr;
    QDateEdit *FDateEdit = nullptr;
    QTimeEdit *FTimeEdit = nullptr;
    // beside the time: −1 hour, −10 minutes | +10 minutes, +1 hour
    QList<QToolButton *> FBtnTimeBack;
    QList<QToolButton *> FBtnTimeOn;
    QPushButton *FBtnUpdate = nullptr;
    QPushButton *FBtnClose = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    // closes with its owner's window
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void ApplyData(int AGeneration, const TSunPosition &ASun, const TMoonPosition &AMoon, const QString &AError);
    void FBtnUpdateClick();
    // Moves the chosen moment by ASeconds (the date too, past midnight).
    void StepTime(int ASeconds);
    void ApplyMutedColours();

    TPostTarget FTarget;
    int FGeneration = 0;
    int FPending = 0;
    QList<QLabel *> FMuted;        // the last sun label and the date prompt: a softer text colour
    QList<QLabel *> FMutedPrompt;
};
