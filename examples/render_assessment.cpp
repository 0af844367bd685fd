// Renders the assessment window and its dialogs into PNG files, with a small points database and
// two results, in a scratch home folder (nothing of the user's own files is read or written):
//   render_assessment <output folder> [style name or "-"] [width x height, e.g. 360x640]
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
#include <QDir>
#include <QEventLoop>
#include <QListWidget>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>

static void settle()
{
    QEventLoop loop;
    QTimer::singleShot(250, &loop, &QEventLoop::quit);
    loop.exec();
}

// A dialog drawn over the window it belongs to, as the user sees it.
static QImage over(QWidget *window, QWidget *dialog)
{
    QImage img = window->grab().toImage();
    const QImage box = dialog->grab().toImage();
    QPainter p(&img);
    p.fillRect(img.rect(), QColor(0, 0, 0, 110));
    p.drawImage(std::max(0, (img.width() - box.width()) / 2), std::max(0, (img.height() - box.height()) / 2), box);
    return img;
}

int main(int argc, char *argv[])
{
    QTemporaryDir scratch;
    RenderSupport::UseScratchFolders(scratch);
    QApplication app(argc, argv);
    const RenderSupport::TRenderArgs args = RenderSupport::ReadRenderArgs(argc, argv, QSize(400, 600));
    const QString out = args.Out;
    const QSize size = args.Size;

    TPointsManager &pm = TPointsManager::GetInstance();
    pm.SetFileName(RenderSupport::ScratchHome(scratch) + QStringLiteral("/Documents/points.json"));
    pm.ClearPoints();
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
    add("Цель 22", ptTarget, 5435100, 7314050, 171);

    Talgoritms w;
    w.resize(size);
    w.FSelectedKNPIDs = {k1, k2};
    w.FSelectedOPIDs = {o1};
    w.FSelectedTargetIDs = {t1};
    w.UpdateSelectedLabels();
    w.show();
    TBreakForm *burst = TBreakForm::ShowBreakForm(
        &w, w.FSelectedKNPIDs, w.FSelectedOPIDs, w.FSelectedTargetIDs,
        [](std::int32_t id, TPointRecord &p) { return TPointsManager::GetInstance().GetPointByID(id, p); },
        [&w](const TResultRow &row) { w.AddResult(row); });
    burst->FBreakKNP->setCurrentIndex(1);
    burst->FBreakOP->setCurrentIndex(1);
    for (const auto &[dist, angle] : {std::pair{"2350", "250"}, std::pair{"2410,5", "262"}}) {
        burst->FBreakDistEdit->setText(QString::fromUtf8(dist));
        burst->FBreakAngleEdit->setText(QString::fromUtf8(angle));
        burst->btnSolveClick();
    }
    settle();
    over(&w, burst).save(out + QStringLiteral("/assessment-burst.png"));
    burst->hide();
    settle();
    w.grab().save(out + QStringLiteral("/assessment-window.png"));
    w.FScrollBox->ensureWidgetVisible(w.btnLoadData, 0, 10);
    settle();
    w.grab().save(out + QStringLiteral("/assessment-results.png"));
    w.FScrollBox->ensureWidgetVisible(w.grpKNP, 0, 0);

    TSelectionForm *selection = w.ShowSelectionDialog(ptTarget, &Talgoritms::FSelectedTargetIDs, nullptr);
    settle();
    over(&w, selection).save(out + QStringLiteral("/assessment-selection.png"));
    selection->close();

    w.btnTargetPolarClick();
    w.FPolarForm->FPolarDistEdit->setText(QStringLiteral("1250,5"));
    settle();
    over(&w, w.FPolarForm).save(out + QStringLiteral("/assessment-polar.png"));
    w.FPolarForm->hide();

    for (const auto &[name, lat] : {std::pair{"Район огня 1", 55.70}, std::pair{"Район огня 2", 55.74}}) {
        auto polygon = std::make_unique<TUserPolygon>();
        polygon->SetName(QString::fromUtf8(name));
        polygon->SetPoints({{lat, 37.60}, {lat + 0.01, 37.60}, {lat + 0.01, 37.62}, {lat, 37.62}});
        w.AddPolygon(std::move(polygon));
    }
    w.FScrollBox->ensureWidgetVisible(w.FPolygonGrid, 0, 10);
    settle();
    w.grab().save(out + QStringLiteral("/assessment-polygons.png"));
    w.CreatePolygonClick();
    w.FPolygonDialog->FEdtX[0]->setText(QStringLiteral("55,7512"));
    // on a screen as narrow as the window the dialog is no wider than it
    w.FPolygonDialog->resize(std::min(480, size.width()), std::min(520, size.height()));
    settle();
    over(&w, w.FPolygonDialog).save(out + QStringLiteral("/assessment-polygon-dialog.png"));
    w.FPolygonDialog->hide();
    w.FScrollBox->ensureWidgetVisible(w.grpKNP, 0, 0);

    w.btnInfoClick();
    w.FQuickInfoForm->SolveClick();
    settle();
    over(&w, w.FQuickInfoForm).save(out + QStringLiteral("/assessment-quickinfo.png"));
    return 0;
}
