/*
 * Runs a loopback HTTP server for tests on a std::thread with its own QEventLoop, where a worker
 * object accepts sockets, splits each request at the blank line after its headers and asks the
 * owning TestHttpServer for a Response. The owner and its server thread share the request log, the
 * routes and the delay, all guarded by FLock, and the test thread reads that state through the
 * query methods. answer picks a registered handler or falls back to the built-in answers keyed on
 * the first path segment. The constructor blocks until the port is known, and the destructor stops
 * the loop and joins the thread.
 */
#include "TestHttpServer.h"
#include <QBuffer>
#include <QCryptographicHash>
#include <QHostAddress>
#include <QImage>
#include <QMetaObject>
#include <QPainter>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QEventLoop>
#include <future>
#include <QTimer>

// Lives only on the server thread, created and destroyed inside the thread's lambda, so its
// sockets and timers all belong to that thread.
class TestHttpServerWorker : public QObject
{
public:
    explicit TestHttpServerWorker(TestHttpServer *owner) : FOwner(owner) {}

    quint16 listen()
    {
        FServer = new QTcpServer(this);
        // Port 0 lets the system pick a free port; 0 is returned on failure, and the constructor
        // then stores 0 in FPort.
        if (!FServer->listen(QHostAddress::LocalHost, 0))
            return 0;
        connect(FServer, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = FServer->nextPendingConnection())
                accept(s);
        });
        return FServer->serverPort();
    }

    void stop()
    {
        if (FServer)
            FServer->close();
        // Sockets may already have deleted themselves after disconnecting, so the QPointer is
        // checked before aborting; this is also what ends stalled requests.
        for (const QPointer<QTcpSocket> &s : std::as_const(FSockets)) {
            if (s)
                s->abort();
        }
        FSockets.clear();
        delete FServer;
        FServer = nullptr;
    }

private:
    void accept(QTcpSocket *s)
    {
        s->setParent(this);
        FSockets.append(s);
        // Shared by the readyRead lambda across calls, because a request's headers may arrive in
        // several chunks.
        auto buffer = std::make_shared<QByteArray>();
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] {
            buffer->append(s->readAll());
            // Loops so that several pipelined requests read in one chunk are each answered in
            // order; only the header block is consumed, up to and including the blank line (4
            // bytes).
            for (;;) {
                const int end = buffer->indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                const QByteArray head = buffer->left(end);
                buffer->remove(0, end + 4);
                handle(s, head);
            }
        });
    }

    void handle(QTcpSocket *s, const QByteArray &head)
    {
        const QList<QByteArray> lines = head.split('\n');
        TestHttpServer::Request req;
        // "GET /png/1.png HTTP/1.1" gives method "GET" and path "/png/1.png"; missing parts become
        // empty through value().
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        req.method = first.value(0);
        req.path = QString::fromLatin1(first.value(1));
        for (int i = 1; i < lines.size(); ++i) {
            const int colon = lines[i].indexOf(':');
            // colon > 0 skips lines without a name, such as the stray '\r' pieces left by
            // splitting on '\n'.
            if (colon > 0)
                req.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        int delay = 0;
        const TestHttpServer::Response r = FOwner->answer(req, &delay);
        // Nothing is written and the socket stays open, so the client waits until it gives up or
        // stop() aborts the socket.
        if (r.stall)
            return;
        QByteArray out = "HTTP/1.1 " + QByteArray::number(r.status) + ' ' + r.reason + "\r\n";
        out += "Content-Type: " + r.contentType + "\r\n";
        out += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n";
        // HTTP/1.1 keeps the connection unless the client asks to close it
        const bool close = req.headers.value("connection").toLower() == "close" || !head.startsWith(req.method + ' ' + first.value(1) + " HTTP/1.1");
        out += close ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
        out += r.body;
        // The socket may disconnect and delete itself before a delayed send runs; the guard turns
        // that send into a no-op.
        QPointer<QTcpSocket> guard(s);
        auto send = [guard, out, close] {
            if (!guard)
                return;
            guard->write(out);
            if (close)
                guard->disconnectFromHost();
        };
        // The timer's context is the worker, so the delayed send also runs on the server thread.
        if (delay > 0)
            QTimer::singleShot(delay, this, send);
        else
            send();
    }

    TestHttpServer *FOwner;
    QTcpServer *FServer = nullptr;
    QList<QPointer<QTcpSocket>> FSockets;
};

TestHttpServer::TestHttpServer()
{
    FClock.start();
    // A plain thread with its own event loop (Qt adopts it); its start and join are visible to
    // the thread sanitizer, unlike calls queued through Qt.
    std::promise<void> ready;
    // ready is a local that the lambda captures by reference; the wait at the end keeps it alive
    // until set_value, and it guarantees FPort and FLoop are set before the constructor returns.
    FThread = std::thread([this, &ready] {
        QEventLoop loop;
        TestHttpServerWorker worker(this);
        FPort = worker.listen();
        FLoop = &loop;
        ready.set_value();
        loop.exec();
        // Runs after loop.exec() returns, still on the server thread that owns the sockets.
        worker.stop();
    });
    ready.get_future().wait();
}

TestHttpServer::~TestHttpServer()
{
    // Queued, so quit runs inside the server thread's loop rather than on the caller's thread.
    QMetaObject::invokeMethod(FLoop, "quit", Qt::QueuedConnection);
    FThread.join();
}

QString TestHttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(FPort);
}

void TestHttpServer::route(const QString &prefix, Handler handler)
{
    std::lock_guard guard(FLock);
    // Prepended, so for two routes that both match, the one added later wins.
    FRoutes.prepend({prefix, std::move(handler)});
}

void TestHttpServer::setDelayMs(int ms)
{
    std::lock_guard guard(FLock);
    FDelayMs = ms;
}

int TestHttpServer::requestCount() const
{
    std::lock_guard guard(FLock);
    return int(FPaths.size());
}

int TestHttpServer::requestCount(const QString &path) const
{
    std::lock_guard guard(FLock);
    // Counts exact matches, query included.
    return int(FPaths.count(path));
}

QStringList TestHttpServer::paths() const
{
    std::lock_guard guard(FLock);
    return FPaths;
}

QList<qint64> TestHttpServer::arrivalsMs() const
{
    std::lock_guard guard(FLock);
    return FArrivals;
}

QByteArray TestHttpServer::lastHeader(const QByteArray &lowerName) const
{
    std::lock_guard guard(FLock);
    return FLastHeaders.value(lowerName);
}

void TestHttpServer::resetLog()
{
    std::lock_guard guard(FLock);
    FPaths.clear();
    FArrivals.clear();
    FLastHeaders.clear();
}

namespace {

QByteArray encodeTile(const QString &path, const char *format)
{
    // a colour and a stripe taken from the path, so that every tile differs
    const QByteArray h = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Md5);
    QImage img(256, 256, QImage::Format_RGB32);
    img.fill(QColor(quint8(h[0]), quint8(h[1]), quint8(h[2])));
    // The stripe is 16 rows starting at a byte of the hash mod 200; if that byte were 250, rows 50
    // to 65 would be painted.
    for (int y = quint8(h[3]) % 200; y < quint8(h[3]) % 200 + 16; ++y)
        for (int x = 0; x < 256; ++x)
            img.setPixel(x, y, qRgb(quint8(h[4]), quint8(h[5]), quint8(h[6])));
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    // Quality 85 applies to JPEG.
    img.save(&buf, format, 85);
    return bytes;
}

} // namespace

QByteArray TestHttpServer::pngTile(const QString &path) { return encodeTile(path, "PNG"); }
QByteArray TestHttpServer::jpgTile(const QString &path) { return encodeTile(path, "JPG"); }

quint16 TestHttpServer::closedPort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    const quint16 port = s.serverPort();
    s.close();
    return port;
}

TestHttpServer::Response TestHttpServer::answer(const Request &req, int *delayMs)
{
    Handler handler;
    {
        // The handler is copied out under the lock and called after it is released, so a handler
        // may call requestCount or route without locking FLock twice.
        std::lock_guard guard(FLock);
        FPaths.append(req.path);
        FArrivals.append(FClock.elapsed());
        FLastHeaders = req.headers;
        *delayMs = FDelayMs;
        // The first prefix match in list order wins, which is the most recently added route.
        for (const auto &r : std::as_const(FRoutes)) {
            if (req.path.startsWith(r.first)) {
                handler = r.second;
                break;
            }
        }
    }
    if (handler)
        return handler(req);

    Response r;
    // "/png/3/4/5.png" has the empty section 0 before the leading slash, so section 1 is "png".
    const QString kind = req.path.section(QLatin1Char('/'), 1, 1);
    if (kind == QLatin1String("png")) {
        r.contentType = "image/png";
        r.body = pngTile(req.path);
    } else if (kind == QLatin1String("jpg")) {
        r.contentType = "image/jpeg";
        r.body = jpgTile(req.path);
    } else if (kind == QLatin1String("500")) {
        r.status = 500;
        r.reason = "Internal Server Error";
        r.contentType = "text/plain";
        r.body = "boom";
    } else if (kind == QLatin1String("empty")) {
        // The body is left empty, so Content-Length is 0.
        r.contentType = "image/png";
    } else if (kind == QLatin1String("garbage")) {
        r.contentType = "image/png";
        r.body = QByteArray("\x89PNG-but-not-really-") + QByteArray(300, 'x');
    } else if (kind == QLatin1String("stall")) {
        r.stall = true;
    } else {
        r.status = 404;
        r.reason = "Not Found";
        r.contentType = "text/plain";
        r.body = "no such tile";
    }
    return r;
}
