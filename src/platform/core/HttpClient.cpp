/*
 * Sends GET requests through one QNetworkAccessManager and turns each reply into an HttpResponse.
 * start builds the request: routed address, user agent, extra headers, redirect policy and
 * peer-verified TLS. watch attaches a deadline timer, an optional cancel poll and a finished
 * handler to the reply; that handler fills the response and frees the reply. get waits for the
 * handler in a local event loop, while getAsync passes it to the caller.
 */
#include "HttpClient.h"
#include "ServiceUrls.h"
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

namespace {

// Maps the transport failures a user can act on to short Russian messages; Qt's own text is kept
// only where it adds detail.
QString transportMessage(QNetworkReply::NetworkError code, const QString &qtText)
{
    switch (code) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("Сервер отклонил соединение");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("Сервер не найден");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("Сервер закрыл соединение, не ответив");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("Не удалось установить защищённое соединение: %1").arg(qtText);
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::UnknownNetworkError:
        return QStringLiteral("Нет связи с сетью: %1").arg(qtText);
    default:
        return QStringLiteral("Ошибка сети: %1").arg(qtText);
    }
}

} // namespace

HttpClient::HttpClient(QObject *parent)
    : QObject(parent), FNam(new QNetworkAccessManager(this))
{
    FNam->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

HttpClient::~HttpClient() = default;

void HttpClient::setHeader(const QByteArray &name, const QByteArray &value)
{
    // Names compare case-insensitively, so setting "accept" after "Accept" replaces the value in
    // place and keeps the first spelling and position.
    for (auto &h : FHeaders) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) {
            h.second = value;
            return;
        }
    }
    FHeaders.append({name, value});
}

QNetworkReply *HttpClient::start(const QUrl &url)
{
    QNetworkRequest req(ServiceUrls::route(url));
    req.setHeader(QNetworkRequest::UserAgentHeader, FUserAgent);
    for (const auto &h : FHeaders)
        req.setRawHeader(h.first, h.second);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    if (QSslSocket::supportsSsl()) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);   // certificate checks stay on
        req.setSslConfiguration(ssl);
    }
    return FNam->get(req);
}

void HttpClient::watch(QNetworkReply *reply, std::function<void(const HttpResponse &)> done)
{
    struct State {
        bool timedOut = false;
        bool cancelled = false;
        bool sent = false;
    };
    auto state = std::make_shared<State>();
    // Both timers are children of the reply, so they are deleted with it and cannot fire
    // afterwards.
    auto *deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    const Timeouts t = FTimeouts;
    deadline->start(t.connectMs);

    // the connection phase ends when the request has gone out; after that the response time-out
    // is the longest silence allowed
    auto onSent = [deadline, state, t] {
        state->sent = true;
        deadline->start(t.responseMs);
    };
    // Each chunk of data restarts the response deadline, so a slow but steady download is not cut
    // off; before the request is sent, data does not reset the connect deadline.
    auto onData = [deadline, state, t] {
        if (state->sent)
            deadline->start(t.responseMs);
    };
    connect(reply, &QNetworkReply::requestSent, deadline, onSent);
    // Arriving response headers also end the connection phase.
    connect(reply, &QNetworkReply::metaDataChanged, deadline, onSent);
    connect(reply, &QNetworkReply::downloadProgress, deadline, onData);
    // Aborting makes the reply emit finished; the flag lets the finished handler tell a time-out
    // from any other abort.
    connect(deadline, &QTimer::timeout, reply, [reply, state] {
        state->timedOut = true;
        reply->abort();
    });

    if (FCancel) {
        // The pointer is copied here, so a later setCancelFlag does not affect requests already
        // running.
        const std::atomic_bool *flag = FCancel;
        auto *poll = new QTimer(reply);
        poll->setInterval(50);
        connect(poll, &QTimer::timeout, reply, [reply, state, flag] {
            if (flag->load()) {
                state->cancelled = true;
                reply->abort();
            }
        });
        poll->start();
    }

    connect(reply, &QNetworkReply::finished, this, [reply, state, t, done = std::move(done)] {
        HttpResponse r;
        const QVariant code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // A status counts only when neither the deadline nor the cancel flag aborted the reply; an
        // HTTP error status such as 404 still fills the body and leaves error empty.
        if (!state->timedOut && !state->cancelled && code.isValid() && code.toInt() > 0) {
            r.status = code.toInt();
            r.statusText = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
            r.body = reply->readAll();
            r.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
        } else if (state->timedOut) {
            r.timedOut = true;
            // Example: a responseMs of 15000 gives "Сервер не ответил за 15 с", and 2500 gives
            // 2.5.
            r.error = state->sent
                          ? QStringLiteral("Сервер не ответил за %1 с").arg(t.responseMs / 1000.0, 0, 'g', 3)
                          : QStringLiteral("Не удалось соединиться с сервером за %1 с").arg(t.connectMs / 1000.0, 0, 'g', 3);
        } else if (state->cancelled) {
            r.cancelled = true;
            r.error = QStringLiteral("Запрос отменён");
        } else {
            r.error = transportMessage(reply->error(), reply->errorString());
        }
        // deleteLater, because this code runs inside the reply's own signal.
        reply->deleteLater();
        done(r);
    });
}

HttpResponse HttpClient::get(const QUrl &url)
{
    HttpResponse result;
    bool finished = false;
    QEventLoop loop;
    watch(start(url), [&](const HttpResponse &r) {
        result = r;
        finished = true;
        loop.quit();
    });
    // If the handler has already run, exec is skipped, since a quit called before exec would not
    // end the loop.
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return result;
}

void HttpClient::getAsync(const QUrl &url, std::function<void(const HttpResponse &)> done)
{
    watch(start(url), std::move(done));
}
