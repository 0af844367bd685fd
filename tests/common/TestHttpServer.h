#pragma once
// A real HTTP/1.1 server on 127.0.0.1 for tests, running in its own thread (so a test may block
// its own thread on a request). Nothing is mocked: clients talk to it over loopback TCP.
//
// Built-in answers, chosen by the first path segment:
//   /png/...      200, a generated PNG tile (256 x 256), the same bytes for the same path
//   /jpg/...      200, a generated JPEG tile
//   /404/...      404 Not Found
//   /500/...      500 Internal Server Error
//   /empty/...    200 with an empty body
//   /garbage/...  200, "image/png" content type, bytes that are no picture
//   /stall/...    reads the request and never answers (until the server stops)
// Other paths answer 404 unless a handler was added with `route`.
// setDelayMs delays every answer (the connection stays open meanwhile).
#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <mutex>
#include <QString>
#include <QStringList>
#include <functional>
#include <thread>

class QEventLoop;
class TestHttpServerWorker;

class TestHttpServer
{
public:
    struct Request {
        QByteArray method;
        QString path;                       // path and query as sent
        QHash<QByteArray, QByteArray> headers;   // lower-case names
    };
    struct Response {
        int status = 200;
        QByteArray reason = "OK";
        QByteArray contentType = "application/octet-stream";
        QByteArray body;
        bool stall = false;                 // never answer
    };
    using Handler = std::function<Response(const Request &)>;

    TestHttpServer();
    ~TestHttpServer();

    quint16 port() const { return FPort; }
    QString baseUrl() const;                // "http://127.0.0.1:<port>"
    QString url(const QString &path) const { return baseUrl() + path; }

    // Handler for every path starting with `prefix` (runs on the server's thread).
    void route(const QString &prefix, Handler handler);
    void setDelayMs(int ms);

    int requestCount() const;
    int requestCount(const QString &path) const;
    QStringList paths() const;              // every request's path, in arrival order
    QList<qint64> arrivalsMs() const;       // when each request arrived, ms since the server started
    QByteArray lastHeader(const QByteArray &lowerName) const;
    void resetLog();

    // The bytes the built-in routes serve for a path.
    static QByteArray pngTile(const QString &path);
    static QByteArray jpgTile(const QString &path);
    // A port on 127.0.0.1 where nothing listens (connections are refused).
    static quint16 closedPort();

private:
    friend class TestHttpServerWorker;
    Response answer(const Request &req, int *delayMs);

    std::thread FThread;
    QEventLoop *FLoop = nullptr;
    quint16 FPort = 0;
    mutable std::mutex FLock;
    QList<QPair<QString, Handler>> FRoutes;
    QStringList FPaths;
    QList<qint64> FArrivals;
    QElapsedTimer FClock;
    QHash<QByteArray, QByteArray> FLastHeaders;
    int FDelayMs = 0;
};
