#pragma once
// What the map benchmarks share: pairs timed in turn on the calling thread's CPU clock, and tiles
// that look a little like a map.
#include "MapTestTiles.h"

#include <QPainter>
#include <benchmark/benchmark.h>
#include <ctime>

namespace MapBench {

inline double threadCpuNs()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e9 + ts.tv_nsec;
}

// A coloured ground, roads, blocks and a name, so that the PNG sizes and the costs of decoding
// and drawing are in the range of real tiles.
inline QByteArray mapLikeTile(const TTileCoord &t)
{
    QImage img = MapTestTiles::image(t);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    quint32 seed = quint32(t.X * 73856093) ^ quint32(t.Y * 19349663);
    auto rnd = [&seed](int n) {
        seed = seed * 1664525u + 1013904223u;
        return int((seed >> 8) % quint32(n));
    };
    for (int i = 0; i < 14; ++i) {
        p.setPen(QPen(QColor(250, 250, 250), 3 + rnd(6)));
        p.drawLine(rnd(256), rnd(256), rnd(256), rnd(256));
    }
    for (int i = 0; i < 30; ++i)
        p.fillRect(rnd(240), rnd(240), 6 + rnd(20), 6 + rnd(20), QColor(200 + rnd(40), 190 + rnd(40), 180 + rnd(40)));
    p.end();
    return MapTestTiles::encode(img);
}

// Ours and the floor, step by step in turn, each timed on this thread's CPU clock: a busy
// machine slows both alike, so the ratio of the sums holds where separate runs drift apart.
// Counters: ours_us, floor_us (per step) and ratio.
template <class Ours, class Floor>
void interleaved(benchmark::State &state, Ours ours, Floor floor)
{
    double oursNs = 0, floorNs = 0;
    int i = 0;
    for (auto _ : state) {
        ++i;
        const double t0 = threadCpuNs();
        ours(i);
        const double t1 = threadCpuNs();
        floor(i);
        const double t2 = threadCpuNs();
        oursNs += t1 - t0;
        floorNs += t2 - t1;
    }
    state.counters["ours_us"] = oursNs / state.iterations() / 1e3;
    state.counters["floor_us"] = floorNs / state.iterations() / 1e3;
    state.counters["ratio"] = oursNs / floorNs;
}

} // namespace MapBench
