// Start-up: from spawning a fresh process to the first painted main menu, beside the floor of the
// same program showing an empty 410 × 650 window. Each sample is a whole new process: this program
// re-runs itself as `bench_startup --child=menu|empty`, the child prints a line once the first
// paint of its window is done and quits; the parent times spawn → line. Menu and floor alternate,
// so both see the same machine load, and the figures are medians.
//
//   QT_QPA_PLATFORM=offscreen ./bench_startup            (offscreen is the default for children)
#include "AppStyles.h"
#include "IniFile.h"
#include "Numbers.h"
#include "uMainForm.h"
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// ---- the child: start like the application, report the first finished paint ----------------

class FirstPaint : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint && !FSeen) {
            FSeen = true;
            // runs once the paint event (the whole window tree is painted in one pass) is done
            QTimer::singleShot(0, qApp, [] {
                std::fputs("painted\n", stdout);
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
        return false;
    }

private:
    bool FSeen = false;
};

int runChild(const char *kind, int argc, char **argv)
{
    QApplication app(argc, argv);
    FirstPaint watch;
    if (std::strcmp(kind, "empty") == 0) {
        QWidget w;
        w.resize(410, 650);
        w.installEventFilter(&watch);
        w.show();
        return app.exec();
    }
    // as main() of the application does
    QApplication::setApplicationName(QStringLiteral("Kelvora"));
    QApplication::setApplicationDisplayName(QStringLiteral("Контрольная группа"));
    Numbers::setProcessFormat();
    TMainForm form;
    form.installEventFilter(&watch);
    form.show();
    return app.exec();
}

// ---- the parent ------------------------------------------------------------------------------

QString gSelf;
QTemporaryDir *gScratch = nullptr;

QProcessEnvironment childEnvironment(const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("TMPDIR"), gScratch->filePath(QStringLiteral("tmp")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    return env;
}

// One fresh process from spawn to its "painted" line, in milliseconds (negative on failure).
double spawnOnce(const QString &kind, const QString &home)
{
    QProcess p;
    p.setProcessEnvironment(childEnvironment(home));
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(gSelf, {QStringLiteral("--child=") + kind});
    double ms = -1;
    while (p.waitForReadyRead(20000)) {
        if (p.canReadLine() && p.readLine().startsWith("painted")) {
            ms = t.nsecsElapsed() / 1e6;
            break;
        }
    }
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished(2000);
    }
    return ms;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : (n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2);
}

// home: the scratch home of the menu child (with or without a saved interface style)
void runPair(benchmark::State &state, const QString &menuHome, const char *label)
{
    const QString plainHome = gScratch->filePath(QStringLiteral("home-plain"));
    // warm the file cache once for both
    spawnOnce(QStringLiteral("empty"), plainHome);
    spawnOnce(QStringLiteral("menu"), menuHome);
    std::vector<double> menu, floor, ratio;
    for (auto _ : state) {
        const double e = spawnOnce(QStringLiteral("empty"), plainHome);
        const double m = spawnOnce(QStringLiteral("menu"), menuHome);
        if (e <= 0 || m <= 0) {
            state.SkipWithError("a child did not report its first paint");
            return;
        }
        floor.push_back(e);
        menu.push_back(m);
        ratio.push_back(m / e);
        state.SetIterationTime(m / 1000.0);
    }
    state.counters["menu_ms"] = median(menu);
    state.counters["floor_ms"] = median(floor);
    state.counters["ratio"] = median(ratio);
    std::printf("%s: menu %.1f ms, empty-window floor %.1f ms, ratio %.2f (medians of %zu)\n",
                label, median(menu), median(floor), median(ratio), menu.size());
}

void BM_StartupToFirstPaint(benchmark::State &state)
{
    runPair(state, gScratch->filePath(QStringLiteral("home-plain")), "default look");
}

void BM_StartupToFirstPaintStyled(benchmark::State &state)
{
    runPair(state, gScratch->filePath(QStringLiteral("home-styled")), "saved style");
}

BENCHMARK(BM_StartupToFirstPaint)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartupToFirstPaintStyled)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--child=", 8) == 0)
            return runChild(argv[i] + 8, argc, argv);

    QCoreApplication core(argc, argv);
    gSelf = QCoreApplication::applicationFilePath();
    QTemporaryDir scratch;
    gScratch = &scratch;
    QDir(scratch.path()).mkpath(QStringLiteral("tmp"));
    QDir(scratch.path()).mkpath(QStringLiteral("home-plain/Documents"));
    QDir(scratch.path()).mkpath(QStringLiteral("home-styled/Documents"));
    {
        // a user who chose a style: the menu loads and applies its sheet at start
        IniFile ini;
        ini.writeString(QStringLiteral("Interface"), QStringLiteral("Style"), AppStyles::StyleNames().last());
        if (!ini.saveAs(scratch.filePath(QStringLiteral("home-styled/Documents/map_settings.ini")))) {
            std::fprintf(stderr, "cannot prepare the styled home\n");
            return 1;
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
