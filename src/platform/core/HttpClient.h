#pragma once
// One small HTTP(S) client over QNetworkAccessManager, used from the thread that created it.
// - HTTPS with the peer's certificate checked (never switched off), redirects only to
//   equally safe addresses;
// - a connection time-out (until the request has gone out) and a response time-out (the longest
//   silence while the answer is awaited);
// - a user agent and optional extra headers on every request;
// - no retries: one call, one request.
// Every address goes through ServiceUrls::route, so a test can send a service to loopback.
//
// `get` blocks the calling thread in a local event loop: meant for worker threads (and for code
// that deliberately waits). `getAsync` returns at once and calls back on the client's thread.
#include "AppInfo.h"
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <atomic>
#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

struct HttpResponse
{
    int status = 0;              // HTTP status code; 0 when no answer came
    QString statusText;          // the server's reason phrase ("Not Found")
    QByteArray body;
    QByteArray contentType;
    QString error;               // empty when an answer came (whatever its status)
    bool timedOut = false;
    bool cancelled = false;

    bool answered() const { return error.isEmpty(); }
    bool ok() const { return error.isEmpty() && status >= 200 && status < 300; }
};

class HttpClient : public QObject
{
    Q_OBJECT
public:
    struct Timeouts {
        int connectMs = 10000;
        int responseMs = 15000;
    };

    explicit HttpClient(QObject *parent = nullptr);
    ~HttpClient() override;

    void setTimeouts(Timeouts t) { FTimeouts = t; }
    Timeouts timeouts() const { return FTimeouts; }
    void setUserAgent(const QByteArray &ua) { FUserAgent = ua; }
    QByteArray userAgent() const { return FUserAgent; }
    void setHeader(const QByteArray &name, const QByteArray &value);

    // A flag another thread may raise to abandon a request in progress (checked every 50 ms).
    // The flag must outlive the client.
    void setCancelFlag(const std::atomic_bool *flag) { FCancel = flag; }

    // Blocking GET (local event loop on the calling thread, which must be this object's thread).
    HttpResponse get(const QUrl &url);

    // Non-blocking GET; `done` is called once on this object's thread. Nothing is called when the
    // client is destroyed first.
    void getAsync(const QUrl &url, std::function<void(const HttpResponse &)> done);

    static QString defaultUserAgent() { return AppInfo::UserAgent(); }

private:
    QNetworkReply *start(const QUrl &url);
    void watch(QNetworkReply *reply, std::function<void(const HttpResponse &)> done);

    QNetworkAccessManager *FNam = nullptr;
    Timeouts FTimeouts;
    QByteArray FUserAgent = AppInfo::UserAgent().toUtf8();
    QList<QPair<QByteArray, QByteArray>> FHeaders;
    const std::atomic_bool *FCancel = nullptr;
};
