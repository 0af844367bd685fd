/*
 * Runs HttpClient against a local TestHttpServer and against a loopback TLS server. The tests
 * cover how statuses, reasons and bodies reach an HttpResponse, the headers sent, the timeout and
 * refusal messages, cancellation through an atomic flag, asynchronous callbacks and their thread,
 * routing of public service URLs to an overridden base, blocking use on a plain std::thread, and
 * certificate checking. Each test builds its own server and client. cleanup resets every
 * ServiceUrls override after each test, so a redirect set in one test never reaches the next.
 */
#include "HttpClient.h"
#include "ServiceUrls.h"
#include "TestHttpServer.h"
#include "TestSupport.h"
#include <QElapsedTimer>
#include <QThread>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QtTest>
#include <thread>

class TestHttpClient : public QObject
{
    Q_OBJECT
private slots:
    // Qt calls cleanup after every test function, even one that failed partway, so any base set
    // with setBase is always undone.
    void cleanup() { ServiceUrls::resetAll(); }
    void answers_data();
    void answers();
    void sendsUserAgentAndHeaders();
    void timeouts_data();
    void timeouts();
    void cancelFlagAbandonsRequest();
    void asyncCallsBackOnItsThread();
    void serviceTableRoutesToLoopback();
    void blockingGetInWorkerThread();
    void httpsChecksTheCertificate();
};

void TestHttpClient::answers_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("hasBody");
    // The path prefix chooses the server's answer. 404 and 500 answers still carry a body, while
    // the "empty" row is a 200 with none.
    QTest::newRow("200 png") << "/png/1/2/3" << 200 << "OK" << true;
    QTest::newRow("404") << "/404/x" << 404 << "Not Found" << true;
    QTest::newRow("500") << "/500/x" << 500 << "Internal Server Error" << true;
    QTest::newRow("empty 200") << "/empty/x" << 200 << "OK" << false;
}

void TestHttpClient::answers()
{
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QString, reason);
    QFETCH(bool, hasBody);
    TestHttpServer srv;
    HttpClient http;
    const HttpResponse r = http.get(QUrl(srv.url(path)));
    // answered() holds for any HTTP reply, error statuses included. ok() is expected only for 200.
    QVERIFY2(r.answered(), qPrintable(r.error));
    QCOMPARE(r.status, status);
    QCOMPARE(r.statusText, reason);
    QCOMPARE(!r.body.isEmpty(), hasBody);
    QCOMPARE(r.ok(), status == 200);
    if (path.startsWith("/png"))
        QCOMPARE(r.body, TestHttpServer::pngTile(path));
}

void TestHttpClient::sendsUserAgentAndHeaders()
{
    TestHttpServer srv;
    HttpClient http;
    // The default agent is checked before anything else is set on the client.
    QCOMPARE(http.userAgent(), QByteArray("Kelvora/1.0"));
    http.setHeader("Accept-Language", "ru");
    http.get(QUrl(srv.url("/png/0/0/0")));
    QCOMPARE(srv.lastHeader("user-agent"), QByteArray("Kelvora/1.0"));
    // Header names are looked up in lower case on the server side.
    QCOMPARE(srv.lastHeader("accept-language"), QByteArray("ru"));
    QCOMPARE(srv.requestCount(), 1);   // no retries
}

void TestHttpClient::timeouts_data()
{
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("error");
    // The second timeout value, 300 ms, is the one that appears in the message as "0.3 с".
    QTest::newRow("answer never comes") << false << "Сервер не ответил за 0.3 с";
    QTest::newRow("connection refused") << true << "Сервер отклонил соединение";
}

void TestHttpClient::timeouts()
{
    QFETCH(bool, refused);
    QFETCH(QString, error);
    TestHttpServer srv;
    HttpClient http;
    http.setTimeouts({2000, 300});
    QElapsedTimer timer;
    timer.start();
    // closedPort gives a port with no listener, so the connection is refused. The stall path
    // accepts the request but never answers.
    const QString url = refused ? QString("http://127.0.0.1:%1/png/1/1/1").arg(TestHttpServer::closedPort())
                                : srv.url("/stall/1");
    const HttpResponse r = http.get(QUrl(url));
    QVERIFY(!r.answered());
    QCOMPARE(r.status, 0);
    QCOMPARE(r.error, error);
    // Only the stalled request counts as timed out. A refused connection does not.
    QCOMPARE(r.timedOut, !refused);
    // Both cases finish well inside the 2000 ms value, which shows that value did not govern
    // either wait.
    QVERIFY(timer.elapsed() < 1500);
    QCOMPARE(srv.requestCount(), refused ? 0 : 1);   // no retries
}

void TestHttpClient::cancelFlagAbandonsRequest()
{
    TestHttpServer srv;
    // The client keeps a pointer to this flag, so the flag must outlive the request.
    std::atomic_bool cancel{false};
    HttpClient http;
    http.setCancelFlag(&cancel);
    // The timer fires on this thread, so get() must run an event loop while it waits. Otherwise
    // the flag would never be set.
    QTimer::singleShot(200, [&] { cancel = true; });
    QElapsedTimer timer;
    timer.start();
    const HttpResponse r = http.get(QUrl(srv.url("/stall/2")));
    QVERIFY(r.cancelled);
    QVERIFY(!r.answered());
    // Returning within a second shows the request ended soon after the 200 ms mark, without
    // waiting for the stalled server.
    QVERIFY(timer.elapsed() < 1000);
}

void TestHttpClient::asyncCallsBackOnItsThread()
{
    TestHttpServer srv;
    HttpClient http;
    int calls = 0;
    QThread *seen = nullptr;
    http.getAsync(QUrl(srv.url("/jpg/3/3/3")), [&](const HttpResponse &r) {
        ++calls;
        seen = QThread::currentThread();
        QCOMPARE(r.body, TestHttpServer::jpgTile("/jpg/3/3/3"));
    });
    // QTRY_COMPARE runs the event loop until the callback has been called once.
    QTRY_COMPARE(calls, 1);
    QCOMPARE(seen, QThread::currentThread());

    // a client destroyed before the answer calls nothing: a request sent after it, answered with
    // the same delay, marks the moment its answer would have come back
    srv.setDelayMs(200);
    auto *gone = new HttpClient;
    gone->getAsync(QUrl(srv.url("/png/1/1/1")), [&](const HttpResponse &) { ++calls; });
    // Destroying the client before its answer arrives must drop the callback, so calls has to stay
    // at 1.
    delete gone;
    HttpClient witness;
    bool witnessed = false;
    witness.getAsync(QUrl(srv.url("/png/2/2/2")), [&](const HttpResponse &) { witnessed = true; });
    // The witness's answer shows that the dropped request's answer has had time to arrive.
    QTRY_VERIFY_WITH_TIMEOUT(witnessed, 10000);
    QCOMPARE(calls, 1);
}

void TestHttpClient::serviceTableRoutesToLoopback()
{
    TestHttpServer srv;
    // With no override set, base() returns the default base.
    QCOMPARE(ServiceUrls::base(ServiceUrls::Nominatim), ServiceUrls::defaultBase(ServiceUrls::Nominatim));
    QVERIFY(ServiceUrls::defaultBase(ServiceUrls::Nominatim).startsWith("https://"));
    // The base is given with a trailing slash and stored without it.
    ServiceUrls::setBase(ServiceUrls::Nominatim, srv.baseUrl() + "/");
    QCOMPARE(ServiceUrls::base(ServiceUrls::Nominatim), srv.baseUrl());
    const QUrl pub(ServiceUrls::defaultBase(ServiceUrls::Nominatim) + "/png/reverse?lat=1.5&lon=2");
    // route swaps the default base for the override and keeps the path and query intact.
    QCOMPARE(ServiceUrls::route(pub).toString(), srv.baseUrl() + "/png/reverse?lat=1.5&lon=2");
    // other services and look-alike hosts stay as they are
    const QUrl other(ServiceUrls::defaultBase(ServiceUrls::OpenMeteo) + "/v1/forecast");
    QCOMPARE(ServiceUrls::route(other), other);
    // Here the host only begins with the default host. Matching the prefix alone must not route
    // it.
    const QUrl lookalike(ServiceUrls::defaultBase(ServiceUrls::Nominatim) + ".evil.example/x");
    QCOMPARE(ServiceUrls::route(lookalike), lookalike);

    HttpClient http;
    const HttpResponse r = http.get(pub);
    QCOMPARE(r.status, 200);
    // The server saw exactly one request, with the query string preserved.
    QCOMPARE(srv.paths(), QStringList{"/png/reverse?lat=1.5&lon=2"});

    // An empty base clears the override, and routing then leaves URLs unchanged.
    ServiceUrls::setBase(ServiceUrls::Nominatim, QString());
    QCOMPARE(ServiceUrls::route(pub), pub);
    QSet<QString> names;
    // Every service's default must be https with no trailing slash, and every name must differ.
    // The set size equal to ServiceCount proves the names are distinct.
    for (int i = 0; i < ServiceUrls::ServiceCount; ++i) {
        const auto s = ServiceUrls::Service(i);
        QVERIFY(ServiceUrls::defaultBase(s).startsWith("https://"));
        QVERIFY(!ServiceUrls::defaultBase(s).endsWith("/"));
        names.insert(ServiceUrls::name(s));
    }
    QCOMPARE(names.size(), int(ServiceUrls::ServiceCount));
}

void TestHttpClient::blockingGetInWorkerThread()
{
    TestHttpServer srv;
    QList<int> statuses;
    // The worker is a plain std::thread with no Qt event loop of its own, and the client is made
    // and used there.
    std::thread t([&] {
        HttpClient http;   // created and used on this thread (Qt adopts it)
        for (const char *p : {"/png/1/0/0", "/404/1", "/png/1/1/0"})
            statuses << http.get(QUrl(srv.url(p))).status;
    });
    t.join();
    // The three gets run in order, and the 404 does not stop the ones after it.
    QCOMPARE(statuses, (QList<int>{200, 404, 200}));
}

// A loopback HTTPS server with a self-signed certificate (test fixture, made once with the openssl
// tool, for 127.0.0.1): refused while the certificate is not trusted, answered once it is. The
// server lives on this thread; the client's local event loop serves it.
void TestHttpClient::httpsChecksTheCertificate()
{
    if (!QSslSocket::supportsSsl())
        QSKIP("no TLS backend");
    QFile kf(TestSupport::fixturePath("loopback-tls-key.pem"));
    QFile cf(TestSupport::fixturePath("loopback-tls-cert.pem"));
    QVERIFY(kf.open(QIODevice::ReadOnly) && cf.open(QIODevice::ReadOnly));
    const QSslCertificate certificate(&cf, QSsl::Pem);
    QVERIFY(!certificate.isNull());
    QSslConfiguration serverConf = QSslConfiguration::defaultConfiguration();
    serverConf.setLocalCertificate(certificate);
    serverConf.setPrivateKey(QSslKey(&kf, QSsl::Rsa, QSsl::Pem));
    // The server does not ask the client for a certificate.
    serverConf.setPeerVerifyMode(QSslSocket::VerifyNone);

    QSslServer server;
    server.setSslConfiguration(serverConf);
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    // Once the request's blank line is seen, the server writes a fixed answer whose 6-byte body
    // matches Content-Length, then closes the connection.
    connect(&server, &QTcpServer::pendingConnectionAvailable, &server, [&server] {
        while (QTcpSocket *s = server.nextPendingConnection()) {
            connect(s, &QTcpSocket::readyRead, s, [s] {
                if (!s->readAll().contains("\r\n\r\n"))
                    return;
                s->write("HTTP/1.1 200 OK\r\nContent-Length: 6\r\nConnection: close\r\n\r\nsecret");
                s->disconnectFromHost();
            });
            // Each socket deletes itself after the client disconnects.
            connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        }
    });
    // Listening on port 0 lets the system choose a free port, and the URL uses the port actually
    // bound.
    const QUrl url(QString("https://127.0.0.1:%1/x").arg(server.serverPort()));

    HttpClient http;
    // Both timeouts are three seconds, so the first failure comes from the handshake, not from a
    // timeout.
    http.setTimeouts({3000, 3000});
    const HttpResponse refused = http.get(url);
    QVERIFY2(!refused.answered(), qPrintable(refused.error));
    // The self-signed certificate is not in the default trust, so the secure connection is refused
    // and no body arrives.
    QVERIFY2(refused.error.startsWith(QStringLiteral("Не удалось установить защищённое соединение")), qPrintable(refused.error));
    QVERIFY(refused.body.isEmpty());

    const QSslConfiguration saved = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = saved;
    trusting.addCaCertificate(certificate);
    QSslConfiguration::setDefaultConfiguration(trusting);
    HttpClient trusted;
    const HttpResponse ok = trusted.get(url);
    // The saved default is restored right after the request, before any check can return early, so
    // later tests keep the normal trust.
    QSslConfiguration::setDefaultConfiguration(saved);
    QVERIFY2(ok.answered(), qPrintable(ok.error));
    QCOMPARE(ok.body, QByteArray("secret"));
}

KV_TEST_MAIN(TestHttpClient)
#include "tst_httpclient.moc"
