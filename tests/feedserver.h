#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSemaphore>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <memory>

// A self-signed certificate for 127.0.0.1, made by openssl when the test runs.
struct TestCertificate
{
    QSslCertificate certificate;
    QSslKey key;

    bool isNull() const { return certificate.isNull() || key.isNull(); }

    static TestCertificate make()
    {
        QTemporaryDir folder;
        const QString keyFile = folder.filePath("key.pem");
        const QString certificateFile = folder.filePath("certificate.pem");
        QProcess openssl;
        openssl.start("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                  "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
                                  "-addext", "subjectAltName=IP:127.0.0.1",
                                  "-keyout", keyFile, "-out", certificateFile});
        if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
            return TestCertificate();
        QFile keyData(keyFile);
        QFile certificateData(certificateFile);
        if (!keyData.open(QIODevice::ReadOnly) || !certificateData.open(QIODevice::ReadOnly))
            return TestCertificate();
        TestCertificate made;
        made.certificate = QSslCertificate(certificateData.readAll(), QSsl::Pem);
        made.key = QSslKey(keyData.readAll(), QSsl::Ec, QSsl::Pem);
        return made;
    }

    // Every request the program makes from now on trusts this certificate.
    void trust() const
    {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.addCaCertificate(certificate);
        QSslConfiguration::setDefaultConfiguration(configuration);
    }
};

// An HTTP server on 127.0.0.1, with TLS when given a certificate. It answers
// a path given its own route with that route's response, every other request
// with the one response set last, and records what was asked.
class FeedServer : public QObject
{
public:
    struct Response
    {
        int status = 200;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        bool sendLength = true;
        bool answer = true;
        QByteArray reason = "Status";
    };


    explicit FeedServer(const TestCertificate *certificate = nullptr)
    {
        if (certificate) {
            auto server = std::make_unique<QSslServer>();
            QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
            configuration.setLocalCertificate(certificate->certificate);
            configuration.setPrivateKey(certificate->key);
            configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
            server->setSslConfiguration(configuration);
            _server = std::move(server);
        } else {
            _server = std::make_unique<QTcpServer>();
        }
        connect(_server.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket *socket = _server->nextPendingConnection())
                serve(socket);
        });
        _server->listen(QHostAddress::LocalHost);
    }

    bool isListening() const { return _server->isListening(); }
    QUrl url(const QString &path = "/lumivex/versions.json") const
    {
        QUrl url;
        url.setScheme(dynamic_cast<QSslServer *>(_server.get()) ? "https" : "http");
        url.setHost("127.0.0.1");
        url.setPort(_server->serverPort());
        url.setPath(path);
        return url;
    }

    void setResponse(const Response &response) { _response = response; }
    void setFeed(const QByteArray &body) { _response = Response{200, body, {}, true, true}; }
    void setRoute(const QByteArray &path, const Response &response) { _routes.insert(path, response); }
    // A route that answers with a redirect to the address.
    void setRedirect(const QByteArray &path, const QUrl &target, int status = 302)
    {
        setRoute(path, Response{status, "", {{"Location", target.toEncoded()}}, true, true});
    }

    QList<QByteArray> paths;
    QList<QByteArray> userAgents;

private:
    void serve(QTcpSocket *socket)
    {
        auto request = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
            *request += socket->readAll();
            const qsizetype end = request->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QList<QByteArray> lines = request->left(end).split('\n');
            const QByteArray path = lines.value(0).split(' ').value(1);
            paths << path;
            for (const QByteArray &line : lines) {
                if (line.toLower().startsWith("user-agent:"))
                    userAgents << line.mid(11).trimmed();
            }
            request->clear();
            const Response response = _routes.value(path, _response);
            if (!response.answer)
                return;
            QByteArray reply = "HTTP/1.1 " + QByteArray::number(response.status) + " " + response.reason + "\r\n"
                               "Content-Type: application/json\r\nConnection: close\r\n";
            if (response.sendLength)
                reply += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
            for (const auto &header : response.headers)
                reply += header.first + ": " + header.second + "\r\n";
            socket->write(reply + "\r\n" + response.body);
            socket->disconnectFromHost();
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    std::unique_ptr<QTcpServer> _server;
    Response _response;
    QHash<QByteArray, Response> _routes;
};

// An endless chunked reply over plain http on 127.0.0.1, sent from a thread
// of its own as fast as the client takes it, as a server elsewhere would.
// It serves one request and stops after 512 MiB, 20 s or the client's going.
class EndlessServer
{
public:
    EndlessServer()
        : _thread(QThread::create([this] { run(); }))
    {
        _clock.start();
        _thread->start();
        _listening.acquire();
    }
    ~EndlessServer()
    {
        _stop = true;
        _thread->wait();
    }

    QUrl url() const { return QUrl(QString("http://127.0.0.1:%1/lumivex/versions.json").arg(_port)); }
    // Body bytes handed to the socket so far.
    qint64 streamed() const { return _streamed; }
    // Milliseconds since the server started: now, and when the body sent
    // first passed `bytes` (-1 until then).
    qint64 elapsed() const { return _clock.elapsed(); }
    qint64 passedAt() const { return _passedAt; }
    void setMark(qint64 bytes) { _mark = bytes; }

private:
    void run()
    {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost);
        _port = server.serverPort();
        _listening.release();
        if (!server.waitForNewConnection(10000))
            return;
        std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
        QByteArray request;
        while (!request.contains("\r\n\r\n") && _clock.elapsed() < 10000 && socket->waitForReadyRead(1000))
            request += socket->readAll();
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n");
        const QByteArray chunk = "10000\r\n" + QByteArray(0x10000, ' ') + "\r\n";
        constexpr qint64 cap = 512ll * 1024 * 1024;
        while (!_stop && _streamed < cap && _clock.elapsed() < 20000
               && socket->state() == QAbstractSocket::ConnectedState) {
            if (socket->bytesToWrite() >= 4 * chunk.size()) {
                socket->waitForBytesWritten(100);
                continue;
            }
            socket->write(chunk);
            _streamed += 0x10000;
            if (_passedAt < 0 && _streamed > _mark)
                _passedAt = _clock.elapsed();
        }
    }

    std::unique_ptr<QThread> _thread;
    QSemaphore _listening;
    QElapsedTimer _clock;
    std::atomic<quint16> _port = 0;
    std::atomic<bool> _stop = false;
    std::atomic<qint64> _streamed = 0;
    std::atomic<qint64> _passedAt = -1;
    std::atomic<qint64> _mark = 0;
};
