// Pictures of the screen with the assessment window and each of its dialogs over it, opened as the
// application opens them, with a small points database and two results, in a scratch home folder
// (nothing of the user's own files is read or written):
//   render_assessment <output folder> [style name or "-"]
#include "AppStyles.h"
#include "RenderSupport.h"
#include "Numbers.h"
#include "algoritm.h"
#include "uBurstDialog.h"
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QTableWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QListWidget>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>

int main(int argc, char *argv[])
{
    QTemporaryDir scratch;
    RenderSupport::UseScratchFolders(scratch);
    QApplication app(argc, argv);
    const RenderSupport::TRenderArgs args = RenderSupport::ReadRenderArgs(argc, argv, QSize());

    TPointsManager &pm = TPointsManager::GetInstance();
    // The database file is pointed into the scratch Documents folder and cleared, so only the five
    // points below exist.
    pm.SetFileName(RenderSupport::ScratchHome(scratch) + QStringLiteral("/Documents/points.json"));
    pm.ClearPoints();
    // Each point's result from AddPoint is returned and used below as its ID in the selection
    // lists.
    auto add = [&pm](const char *name, TPointType type, double x, double y, double h) {
        TPointRecord p;
        p.Name = QString::fromUtf8(name);
        p.PointType = type;
        p.X = x;
        p.Y = y;
        p.Height = h;
        return pm.AddPoint(p);
    };
    const auto k1 = add("КНП-1", ptKNP, 5432100, 7312450, 184.5);
    const auto k2 = add("КНП-2", ptKNP, 5433050, 7311200, 176);
    const auto o1 = add("ОП-2", ptOP, 5428000, 7309000, 150);
    const auto t1 = add("Цель 21", ptTarget, 5434400, 7313100, 160);
    // The fifth point is added but not selected, so it appears only as a choice in the selection
    // dialog.
    add("Цель 22", ptTarget, 5435100, 7314050, 171);

    Talgoritms w;
    w.FSelectedKNPIDs = {k1, k2};
    w.FSelectedOPIDs = {o1};
    w.FSelectedTargetIDs = {t1};
    // The selection fields are set directly, so the labels are refreshed by hand before the first
    // picture.
    w.UpdateSelectedLabels();
    bool ok = RenderSupport::Shoot(args, &w, QStringLiteral("assessment-window"));
    // The first callback looks points up in the shared database, and the second adds each solved
    // row to the window's results.
    TBreakForm *burst = TBreakForm::ShowBreakForm(
        &w, w.FSelectedKNPIDs, w.FSelectedOPIDs, w.FSelectedTargetIDs,
        [](std::int32_t id, TPointRecord &p) { return TPointsManager::GetInstance().GetPointByID(id, p); },
        [&w](const TResultRow &row) { w.AddResult(row); });
    burst->FBreakKNP->setCurrentIndex(1);
    burst->FBreakOP->setCurrentIndex(1);
    // Each solve passes one row to AddResult, so the results picture shows two rows.
    for (const auto &[dist, angle] : {std::pair{"2350", "250"}, std::pair{"2410,5", "262"}}) {
        burst->FBreakDistEdit->setText(QString::fromUtf8(dist));
        burst->FBreakAngleEdit->setText(QString::fromUtf8(angle));
        burst->btnSolveClick();
    }
    ok &= RenderSupport::Shoot(args, burst, QStringLiteral("assessment-burst"));
    // The burst form is hidden and events are settled before the window is scrolled, so the next
    // picture shows the window alone.
    burst->hide();
    RenderSupport::Settle();
    w.FScrollBox->ensureWidgetVisible(w.btnLoadData, 0, 10);
    ok &= RenderSupport::Shoot(args, &w, QStringLiteral("assessment-results"));
    w.FScrollBox->ensureWidgetVisible(w.grpKNP, 0, 0);

    TSelectionForm *selection = w.ShowSelectionDialog(ptTarget, &Talgoritms::FSelectedTargetIDs, nullptr);
    ok &= RenderSupport::Shoot(args, selection, QStringLiteral("assessment-selection"));
    selection->hide();

    w.btnTargetPolarClick();
    w.FPolarForm->FPolarDistEdit->setText(QStringLiteral("1250,5"));
    ok &= RenderSupport::Shoot(args, w.FPolarForm, QStringLiteral("assessment-polar"));
    w.FPolarForm->hide();

    for (const auto &[name, lat] : {std::pair{"Район огня 1", 55.70}, std::pair{"Район огня 2", 55.74}}) {
        // Each polygon is a 0.01° by 0.02° rectangle starting at longitude 37.60, and its
        // ownership moves into the window.
        auto polygon = std::make_unique<TUserPolygon>();
        polygon->SetName(QString::fromUtf8(name));
        polygon->SetPoints({{lat, 37.60}, {lat + 0.01, 37.60}, {lat + 0.01, 37.62}, {lat, 37.62}});
        w.AddPolygon(std::move(polygon));
    }
    RenderSupport::Settle();
    w.FScrollBox->ensureWidgetVisible(w.FPolygonGrid, 0, 10);
    ok &= RenderSupport::Shoot(args, &w, QStringLiteral("assessment-polygons"));
    w.CreatePolygonClick();
    w.FPolygonDialog->FEdtX[0]->setText(QStringLiteral("55,7512"));
    ok &= RenderSupport::Shoot(args, w.FPolygonDialog, QStringLiteral("assessment-polygon-dialog"));
    w.FPolygonDialog->hide();
    w.FScrollBox->ensureWidgetVisible(w.grpKNP, 0, 0);

    w.btnInfoClick();
    // The quick-info window is solved before its picture, so it shows an answer.
    w.FQuickInfoForm->SolveClick();
    ok &= RenderSupport::Shoot(args, w.FQuickInfoForm, QStringLiteral("assessment-quickinfo"));
    w.FQuickInfoForm->hide();
    // Each picture ANDs its result into ok, so one window that never showed or one failed save
    // gives exit code 1.
    return ok ? 0 : 1;
}
