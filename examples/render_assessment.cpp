// Renders the assessment window and its dialogs into PNG files, with a small points database and
// two results, in a scratch home folder (nothing of the user's own files is read or written):
//   render_assessment <output folder> [style name or "-"] [width x height, e.g. 360x640]
#include "AppStyles.h"
#include "Numbers.h"
#include "algoritm.h"
#include "uBurstDialog.h"
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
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
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    Numbers::setProcessFormat();
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(out);
    if (argc > 2 && QString::fromLocal8Bit(argv[2]) != QLatin1String("-"))
        AppStyles::ApplyStyle(AppStyles::StyleIndex(QString::fromLocal8Bit(argv[2])));
    QSize size(400, 600);
    if (argc > 3) {
        const QStringList wh = QString::fromLocal8Bit(argv[3]).split(QLatin1Char('x'));
        if (wh.size() == 2 && wh[0].toInt() > 0 && wh[1].toInt() > 0)
            size = QSize(wh[0].toInt(), wh[1].toInt());
    }

    TPointsManager &pm = TPointsManager::GetInstance();
    pm.SetFileName(home.filePath(QStringLiteral("points.json")));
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

    w.btnInfoClick();
    w.FQuickInfoForm->SolveClick();
    settle();
    over(&w, w.FQuickInfoForm).save(out + QStringLiteral("/assessment-quickinfo.png"));
    return 0;
}
