// Exchange formats of user objects: export and import of 10 000 objects (7 000 points, 3 000
// lines of 8 points) in memory, each beside a floor measured in the same run that writes or reads
// the same elements with the bare tool under the format:
//   GeoJSON, JSON  building the same ordered_json document from plain data and dumping it /
//                  nlohmann's parse of the same bytes
//   GPX, KML       QXmlStreamWriter writing the same elements and attributes / QXmlStreamReader
//                  walking every token of the same bytes
//   CSV            the same lines built with QString::number / split into lines and fields with
//                  every number read
// Run: ./bench_formats   (the summary with the ratios is printed at the end)
#include "BenchSupport.h"
#include "JsonFile.h"
#include "uGISFormats.h"
#include "uGeoFormats.h"

#include <QCoreApplication>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <benchmark/benchmark.h>

namespace {

constexpr int kObjects = 10000;
// With 10 000 objects this gives 3 000 lines and 7 000 points. That is 3 000 × 8 + 7 000 = 31 000
// coordinates on each side.
constexpr int kLineEvery = 10;   // 3 of every 10 objects are lines
constexpr int kLinePoints = 8;

// A plain copy of one object's data. The floors build and write the same elements from it without
// going through the user object classes.
struct TPlain {
    QString name, desc;
    bool line = false;
    QList<TGeoPoint> pts;
};

// Builds the user objects and their plain copies side by side from one seeded generator. Ours and
// the floors therefore see identical names and coordinates.
struct TFixture {
    TUserObjectList objects;
    std::vector<TPlain> plain;
    // Indices 0 to 3 are the TGeoFormat values cast from int, and index 4 is CSV. These indices,
    // kNames and the format numbers passed to the floors in main must agree, or a side reads
    // another format's bytes.
    QByteArray bytes[5];   // our own output per format, read back by the import benchmarks

    TFixture()
    {
        quint32 seed = 7;
        // A fixed-seed linear congruential step that returns values in [0, 1) in steps of 1e-6.
        // Every run makes the same data.
        auto rnd = [&seed] { seed = seed * 1664525u + 1013904223u; return double(seed % 1000000) / 1e6; };
        for (int i = 0; i < kObjects; ++i) {
            TPlain p;
            p.name = QStringLiteral("Объект %1").arg(i);
            p.desc = QStringLiteral("Описание %1").arg(i);
            p.line = i % kLineEvery < 3;
            const int n = p.line ? kLinePoints : 1;
            for (int k = 0; k < n; ++k)
                p.pts.append(TGeoPoint{50 + 10 * rnd(), 30 + 10 * rnd()});
            if (p.line) {
                auto l = std::make_unique<TUserLine>();
                l->SetPoints(p.pts);
                objects.push_back(std::move(l));
            } else {
                auto pt = std::make_unique<TUserPoint>();
                pt->SetPoint(p.pts.first());
                objects.push_back(std::move(pt));
            }
            // Name and description are set through back() after the push, so both kinds of object
            // get them the same way.
            objects.back()->SetName(p.name);
            objects.back()->SetDescription(p.desc);
            // p is moved only after its points have been copied into the user object.
            plain.push_back(std::move(p));
        }
        // Each format is exported once here, outside any timed loop. The import benchmarks and the
        // read floors all parse these same bytes.
        for (int f = 0; f < 4; ++f)
            bytes[f] = TGeoFormats::ExportToBytes(TGeoFormats::TGeoFormat(f), objects);
        bytes[4] = TGISFormats::ExportCsv(objects);
    }
};

// A function-local static, built on the first call. That call happens in a benchmark's setup
// before its timed loop, and every benchmark in the run shares the result.
TFixture &fixture()
{
    static TFixture f;
    return f;
}

// ---- ours

void exportGeo(benchmark::State &state, TGeoFormats::TGeoFormat format)
{
    // Registered once per format in main, with the format passed as the extra argument.
    TFixture &f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(TGeoFormats::ExportToBytes(format, f.objects));
}

void importGeo(benchmark::State &state, TGeoFormats::TGeoFormat format)
{
    TFixture &f = fixture();
    for (auto _ : state) {
        // The format value indexes bytes directly, so it reads our own export of that format.
        const TUserObjectList list = TGeoFormats::ImportFromBytes(format, f.bytes[format]);
        // On a wrong count the run ends with an error. The reporter drops it, its time reads as 0,
        // and the matching ratio line is not printed.
        if (list.size() != std::size_t(kObjects)) {
            state.SkipWithError("wrong number of objects");
            break;
        }
    }
}

// CSV goes through TGISFormats rather than TGeoFormats, so it gets its own pair of benchmarks.
void BM_ExportCsv(benchmark::State &state)
{
    TFixture &f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(TGISFormats::ExportCsv(f.objects));
}

void BM_ImportCsv(benchmark::State &state)
{
    TFixture &f = fixture();
    for (auto _ : state) {
        // Index 4 holds the CSV export made in the fixture.
        const TUserObjectList list = TGISFormats::ImportCsv(f.bytes[4]);
        if (list.size() != std::size_t(kObjects)) {
            state.SkipWithError("wrong number of objects");
            break;
        }
    }
}

// ---- floors

// The same documents as ours, built straight from plain data: the GeoJSON feature collection and
// the array of the objects' own JSON form.
OJson plainGeoJson(const std::vector<TPlain> &plain)
{
    // Builds the whole document inside the timed loop, so the floor's time covers building as well
    // as dumping.
    OJson features = OJson::array();
    for (const TPlain &p : plain) {
        OJson props = OJson::object();
        props["name"] = JsonFile::toStd(p.name);
        props["description"] = JsonFile::toStd(p.desc);
        // These fixed values are the same for every object, so the floor spends nothing deriving
        // them per object.
        props["color"] = 4278190335u;
        props["visible"] = true;
        props["type"] = p.line ? "TUserLine" : "TUserPoint";
        OJson geometry = OJson::object();
        if (p.line) {
            OJson coords = OJson::array();
            for (const TGeoPoint &g : p.pts)
                coords.push_back(OJson::array({g.Lon, g.Lat}));
            geometry["type"] = "LineString";
            geometry["coordinates"] = std::move(coords);
        } else {
            geometry["type"] = "Point";
            // A point object has exactly one entry in pts.
            geometry["coordinates"] = OJson::array({p.pts[0].Lon, p.pts[0].Lat});
        }
        OJson f = OJson::object();
        f["properties"] = std::move(props);
        f["type"] = "Feature";
        f["geometry"] = std::move(geometry);
        features.push_back(std::move(f));
    }
    OJson root = OJson::object();
    root["type"] = "FeatureCollection";
    root["features"] = std::move(features);
    return root;
}

OJson plainJsonArray(const std::vector<TPlain> &plain)
{
    OJson arr = OJson::array();
    for (const TPlain &p : plain) {
        OJson o = OJson::object();
        o["type"] = p.line ? "TUserLine" : "TUserPoint";
        o["name"] = JsonFile::toStd(p.name);
        o["description"] = JsonFile::toStd(p.desc);
        o["color"] = 4278190335u;
        o["visible"] = true;
        o["create_time"] = "2026-12-13T10:00:00.000Z";
        if (p.line) {
            OJson pts = OJson::array();
            for (const TGeoPoint &g : p.pts)
                pts.push_back(OJson::array({g.Lat, g.Lon}));
            o["points"] = std::move(pts);
            o["closed"] = false;
        } else {
            o["lat"] = p.pts[0].Lat;
            o["lon"] = p.pts[0].Lon;
            o["icon"] = 0;
        }
        arr.push_back(std::move(o));
    }
    return arr;
}

void BM_Floor_JsonDump_GeoJSON(benchmark::State &state)
{
    TFixture &f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(plainGeoJson(f.plain).dump(2));
}

void BM_Floor_JsonDump_JSON(benchmark::State &state)
{
    TFixture &f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(plainJsonArray(f.plain).dump(2));
}

// format is the bytes index: 0 for GeoJSON, 3 for JSON.
void floorJsonParse(benchmark::State &state, int format)
{
    TFixture &f = fixture();
    const QByteArray &b = f.bytes[format];
    for (auto _ : state) {
        // Parsing starts three bytes into our output, as BM_Floor_CsvRead's mid(3) does. The floor
        // relies on every export beginning with a three-byte prefix that it does not parse.
        nlohmann::json j = nlohmann::json::parse(b.constData() + 3, b.constData() + b.size());
        benchmark::DoNotOptimize(j);
    }
}

// Writes the same element kinds our GPX or KML export holds: a Placemark per object for KML, a trk
// with trkseg for lines, and a wpt for points.
void floorXmlWrite(benchmark::State &state, bool kml)
{
    TFixture &f = fixture();
    for (auto _ : state) {
        QByteArray out;
        QXmlStreamWriter w(&out);
        // Auto-formatting adds indentation and line breaks, which adds to the bytes and the time
        // on this side.
        w.setAutoFormatting(true);
        w.writeStartDocument();
        w.writeStartElement(kml ? QStringLiteral("kml") : QStringLiteral("gpx"));
        for (const TPlain &p : f.plain) {
            if (kml) {
                w.writeStartElement(QStringLiteral("Placemark"));
                w.writeTextElement(QStringLiteral("name"), p.name);
                w.writeStartElement(p.line ? QStringLiteral("LineString") : QStringLiteral("Point"));
                QString text;
                for (const TGeoPoint &g : p.pts)
                    text += QString::number(g.Lon, 'f', 10) + QLatin1Char(',') + QString::number(g.Lat, 'f', 10) + QLatin1Char(' ');
                w.writeTextElement(QStringLiteral("coordinates"), text);
                w.writeEndElement();
                w.writeEndElement();
            } else if (p.line) {
                w.writeStartElement(QStringLiteral("trk"));
                w.writeTextElement(QStringLiteral("name"), p.name);
                w.writeStartElement(QStringLiteral("trkseg"));
                for (const TGeoPoint &g : p.pts) {
                    // trkpt is written empty, with its attributes following, so no end element is
                    // needed per point.
                    w.writeEmptyElement(QStringLiteral("trkpt"));
                    w.writeAttribute(QStringLiteral("lat"), QString::number(g.Lat, 'f', 10));
                    w.writeAttribute(QStringLiteral("lon"), QString::number(g.Lon, 'f', 10));
                }
                w.writeEndElement();
                w.writeEndElement();
            } else {
                w.writeStartElement(QStringLiteral("wpt"));
                w.writeAttribute(QStringLiteral("lat"), QString::number(p.pts[0].Lat, 'f', 10));
                w.writeAttribute(QStringLiteral("lon"), QString::number(p.pts[0].Lon, 'f', 10));
                w.writeTextElement(QStringLiteral("name"), p.name);
                w.writeTextElement(QStringLiteral("desc"), p.desc);
                w.writeEndElement();
            }
        }
        w.writeEndDocument();
        benchmark::DoNotOptimize(out);
    }
}

// Counts start elements only, but readNext must still walk every token to reach the end. The count
// is kept so the loop is not optimised away.
void floorXmlRead(benchmark::State &state, int format)
{
    TFixture &f = fixture();
    for (auto _ : state) {
        QXmlStreamReader r(f.bytes[format]);
        qint64 elements = 0;
        while (!r.atEnd())
            if (r.readNext() == QXmlStreamReader::StartElement)
                ++elements;
        // A parse error stops the run with an error, and the reporter leaves its time out of the
        // ratios.
        if (r.hasError()) {
            state.SkipWithError("bad XML");
            break;
        }
        benchmark::DoNotOptimize(elements);
    }
}

void BM_Floor_CsvWrite(benchmark::State &state)
{
    TFixture &f = fixture();
    for (auto _ : state) {
        // The header has eight columns, matching the eight fields written per row and the
        // at-least-eight test on the read side.
        QString text = QStringLiteral("Type,Name,Description,Lat,Lon,Order,Color,Visible\r\n");
        // One row per point: for each line, 8 rows whose Order column is the point's index (0 to
        // 7). The total is 31 000 rows after the header.
        for (const TPlain &p : f.plain)
            for (qsizetype i = 0; i < p.pts.size(); ++i)
                text += (p.line ? QStringLiteral("Line,") : QStringLiteral("Point,")) + p.name + QLatin1Char(',') + p.desc
                        + QLatin1Char(',') + QString::number(p.pts[i].Lat, 'f', 10) + QLatin1Char(',')
                        + QString::number(p.pts[i].Lon, 'f', 10) + QLatin1Char(',') + QString::number(i)
                        + QStringLiteral(",-16776961,True\r\n");
        // The UTF-8 encoding is timed too, since our export returns bytes rather than a QString.
        benchmark::DoNotOptimize(text.toUtf8());
    }
}

void BM_Floor_CsvRead(benchmark::State &state)
{
    TFixture &f = fixture();
    for (auto _ : state) {
        // Skips the same three-byte prefix as the JSON floor. The UTF-8 decode counts in the
        // floor's time.
        const QString text = QString::fromUtf8(f.bytes[4].mid(3));
        double sum = 0;
        // SkipEmptyParts drops the empty piece after the final CRLF.
        for (const QString &line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            const QStringList fields = line.split(QLatin1Char(','));
            if (fields.size() >= 8)
                sum += fields[3].toDouble() + fields[4].toDouble() + fields[6].toLongLong();
        }
        benchmark::DoNotOptimize(sum);
    }
}

// The order matches the TGeoFormat values 0 to 3 and the bytes indices used above.
const char *kNames[] = {"GeoJSON", "GPX", "KML", "JSON"};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    for (int fmt = 0; fmt < 4; ++fmt) {
        const auto g = TGeoFormats::TGeoFormat(fmt);
        // The names are built from kNames, so the summary's lookups such as "BM_Export_GeoJSON"
        // depend on that table. Registration happens before RunWithRatios parses the command line,
        // so filters apply to these benchmarks.
        benchmark::RegisterBenchmark((std::string("BM_Export_") + kNames[fmt]).c_str(), exportGeo, g)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("BM_Import_") + kNames[fmt]).c_str(), importGeo, g)->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("BM_Export_CSV", BM_ExportCsv)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_Import_CSV", BM_ImportCsv)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_Floor_JsonDump_GeoJSON", BM_Floor_JsonDump_GeoJSON)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_Floor_JsonDump_JSON", BM_Floor_JsonDump_JSON)->Unit(benchmark::kMillisecond);
    // The argument is the bytes index: 0 is the GeoJSON export and 3 the JSON export.
    benchmark::RegisterBenchmark("BM_Floor_JsonParse_GeoJSON", floorJsonParse, 0)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_Floor_JsonParse_JSON", floorJsonParse, 3)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_Floor_XmlWrite_GPX", floorXmlWrite, false)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_Floor_XmlWrite_KML", floorXmlWrite, true)->Unit(benchmark::kMillisecond);
    // 1 and 2 are the GPX and KML exports.
    benchmark::RegisterBenchmark("BM_Floor_XmlRead_GPX", floorXmlRead, 1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_Floor_XmlRead_KML", floorXmlRead, 2)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_Floor_CsvWrite", BM_Floor_CsvWrite)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_Floor_CsvRead", BM_Floor_CsvRead)->Unit(benchmark::kMillisecond);

    const char *title = "ratios, 10 000 objects (ours against the floor of the same run; times in ms)";
    BenchSupport::RunWithRatios(argc, argv, title, [](const BenchSupport::TRatioReporter &r) {
        using R = BenchSupport::TRatioReporter;
        // Values are looked up by name prefix. Each name used here starts only its own benchmark's
        // name, so "BM_Export_JSON" never picks up "BM_Export_GeoJSON".
        R::Ratio("GeoJSON export", r.CpuMs("BM_Export_GeoJSON"), r.CpuMs("BM_Floor_JsonDump_GeoJSON"), "ms", "<= 2");
        R::Ratio("GeoJSON import", r.CpuMs("BM_Import_GeoJSON"), r.CpuMs("BM_Floor_JsonParse_GeoJSON"), "ms", "<= 2");
        R::Ratio("JSON export", r.CpuMs("BM_Export_JSON"), r.CpuMs("BM_Floor_JsonDump_JSON"), "ms", "<= 2");
        R::Ratio("JSON import", r.CpuMs("BM_Import_JSON"), r.CpuMs("BM_Floor_JsonParse_JSON"), "ms", "<= 2");
        R::Ratio("GPX export", r.CpuMs("BM_Export_GPX"), r.CpuMs("BM_Floor_XmlWrite_GPX"), "ms", "<= 1.5");
        R::Ratio("GPX import", r.CpuMs("BM_Import_GPX"), r.CpuMs("BM_Floor_XmlRead_GPX"), "ms", "<= 2");
        R::Ratio("KML export", r.CpuMs("BM_Export_KML"), r.CpuMs("BM_Floor_XmlWrite_KML"), "ms", "<= 1.5");
        R::Ratio("KML import", r.CpuMs("BM_Import_KML"), r.CpuMs("BM_Floor_XmlRead_KML"), "ms", "<= 2");
        R::Ratio("CSV export", r.CpuMs("BM_Export_CSV"), r.CpuMs("BM_Floor_CsvWrite"), "ms", "<= 1.5");
        R::Ratio("CSV import", r.CpuMs("BM_Import_CSV"), r.CpuMs("BM_Floor_CsvRead"), "ms", "<= 2");
    });
    return 0;
}
