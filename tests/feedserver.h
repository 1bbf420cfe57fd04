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
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <memory>

#include <zlib.h>

// A self-signed certificate for 127.0.0.1, made by openssl when the test runs.
struct TestCertificate
{
    QSslCertificate certificate;
    QSslKey key;

    bool isNull() const { return certificate.isNull() || key.isNull(); }

    // `subject` as openssl's -subj takes it, in UTF-8; without the address,
    // the certificate names its host by the common name alone.
    static TestCertificate make(const QByteArray &subject = "/CN=127.0.0.1", bool address = true)
    {
        QTemporaryDir folder;
        const QString keyFile = folder.filePath("key.pem");
        const QString certificateFile = folder.filePath("certificate.pem");
        QProcess openssl;
        QStringList arguments{"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                              "-nodes", "-days", "2", "-utf8", "-subj", QString::fromUtf8(subject),
                              "-keyout", keyFile, "-out", certificateFile};
        if (address)
            arguments << "-addext" << "subjectAltName=IP:127.0.0.1";
        openssl.start("openssl", arguments);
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

    // Every update check from now on trusts this certificate, and no other.
    void trust() const
    {
        static QTemporaryDir folder;
        const QString path = folder.filePath("trusted.pem");
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(certificate.toPem()) > 0)
            qputenv("LUMIVEX_UPDATE_CA", QFile::encodeName(path));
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
        // Sent ahead of the status line, such as an interim answer.
        QByteArray before = {};
        // How long the server takes before it answers, in milliseconds.
        int delay = 0;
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
            QByteArray reply = response.before + "HTTP/1.1 " + QByteArray::number(response.status) + " " + response.reason + "\r\n"
                               "Content-Type: application/json\r\nConnection: close\r\n";
            if (response.sendLength)
                reply += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
            for (const auto &header : response.headers)
                reply += header.first + ": " + header.second + "\r\n";
            reply += "\r\n" + response.body;
            const auto send = [socket, reply] {
                socket->write(reply);
                socket->disconnectFromHost();
            };
            if (response.delay > 0)
                QTimer::singleShot(response.delay, socket, send);
            else
                send();
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    std::unique_ptr<QTcpServer> _server;
    Response _response;
    QHash<QByteArray, Response> _routes;
};

struct RawServerOptions
{
    // Keeps the connection open after the head, sending nothing more.
    bool hold = false;
    // Over TLS, HTTP/2 is offered too; a client that takes it gets the
    // server's settings and then these frames over and over in place of the
    // head and filler.
    QByteArray http2Filler = {};
};

// A reply written from a thread of its own as fast as the client takes it,
// as a server elsewhere would: `head` once, then `filler` over and over when
// there is one, until 512 MiB, 20 s or the client's going. It serves one
// request on 127.0.0.1, over TLS when given a certificate, and tells whether
// the client closed the connection before the filler ran out.
class RawServer
{
public:
    using Options = RawServerOptions;

    explicit RawServer(const QByteArray &head, const QByteArray &filler = QByteArray(),
                       const TestCertificate *certificate = nullptr, const Options &options = {})
        : _head(head)
        , _filler(filler)
        , _certificate(certificate)
        , _options(options)
        , _thread(QThread::create([this] { run(); }))
    {
        _thread->start();
        _listening.acquire();
    }
    ~RawServer()
    {
        _stop = true;
        _thread->wait();
    }

    // An endless chunked feed of blanks.
    static QByteArray chunkedHead()
    {
        return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n";
    }
    static QByteArray blankChunk() { return "10000\r\n" + QByteArray(0x10000, ' ') + "\r\n"; }

    // One HTTP/2 frame.
    static QByteArray frame(quint8 type, quint8 flags, quint32 stream, const QByteArray &payload = QByteArray())
    {
        QByteArray bytes;
        const quint32 length = quint32(payload.size());
        bytes += char(length >> 16);
        bytes += char(length >> 8);
        bytes += char(length);
        bytes += char(type);
        bytes += char(flags);
        bytes += char((stream >> 24) & 0x7f);
        bytes += char(stream >> 16);
        bytes += char(stream >> 8);
        bytes += char(stream);
        return bytes + payload;
    }

    QUrl url() const
    {
        return QUrl(QString("%1://127.0.0.1:%2/lumivex/versions.json").arg(_certificate ? "https" : "http").arg(_port));
    }
    // Bytes handed to the socket so far, head included.
    qint64 streamed() const { return _streamed; }
    bool isClosedByClient() const { return _closedByClient; }
    // The whole request has come.
    bool isAsked() const { return _asked; }
    bool tookHttp2() const { return _http2; }

private:
    class Listener : public QTcpServer
    {
    public:
        qintptr descriptor = -1;

    protected:
        void incomingConnection(qintptr handle) override
        {
            descriptor = handle;
        }
    };

    void run()
    {
        QElapsedTimer clock;
        clock.start();
        Listener server;
        server.listen(QHostAddress::LocalHost);
        _port = server.serverPort();
        _listening.release();
        if (!server.waitForNewConnection(10000) || server.descriptor < 0)
            return;
        std::unique_ptr<QTcpSocket> socket;
        if (_certificate) {
            auto secure = std::make_unique<QSslSocket>();
            secure->setSocketDescriptor(server.descriptor);
            secure->setLocalCertificate(_certificate->certificate);
            secure->setPrivateKey(_certificate->key);
            secure->setPeerVerifyMode(QSslSocket::VerifyNone);
            if (!_options.http2Filler.isEmpty()) {
                QSslConfiguration configuration = secure->sslConfiguration();
                configuration.setAllowedNextProtocols({"h2", "http/1.1"});
                secure->setSslConfiguration(configuration);
            }
            secure->startServerEncryption();
            if (!secure->waitForEncrypted(10000))
                return;
            _http2 = secure->sslConfiguration().nextNegotiatedProtocol() == "h2";
            socket = std::move(secure);
        } else {
            socket = std::make_unique<QTcpSocket>();
            socket->setSocketDescriptor(server.descriptor);
        }
        // The request may have come with the end of the handshake.
        QByteArray request = socket->readAll();
        // The HTTP/2 preface holds a blank line too.
        while (!request.contains("\r\n\r\n") && clock.elapsed() < 10000 && socket->waitForReadyRead(1000))
            request += socket->readAll();
        _asked = request.contains("\r\n\r\n");
        // Empty settings, the acknowledgement of the client's, and the
        // header of a success: ":status 200" from the static table.
        const QByteArray head = _http2 ? frame(4, 0, 0) + frame(4, 1, 0) + frame(1, 4, 1, "\x88") : _head;
        const QByteArray filler = _http2 ? _options.http2Filler : _filler;
        socket->write(head);
        _streamed += head.size();
        constexpr qint64 cap = 512ll * 1024 * 1024;
        while (!_stop && !filler.isEmpty() && _streamed < cap && clock.elapsed() < 20000
               && socket->state() == QAbstractSocket::ConnectedState) {
            if (socket->bytesToWrite() >= 4 * filler.size()) {
                socket->waitForBytesWritten(100);
                continue;
            }
            socket->write(filler);
            _streamed += filler.size();
        }
        while (!_stop && _options.hold && filler.isEmpty() && clock.elapsed() < 20000
               && socket->state() == QAbstractSocket::ConnectedState) {
            socket->waitForReadyRead(100);
            socket->readAll();
        }
        if (!_stop && (!filler.isEmpty() || _options.hold) && socket->state() != QAbstractSocket::ConnectedState)
            _closedByClient = true;
        while (!_stop && socket->bytesToWrite() > 0 && socket->state() == QAbstractSocket::ConnectedState)
            socket->waitForBytesWritten(100);
        socket->disconnectFromHost();
        if (socket->state() != QAbstractSocket::UnconnectedState)
            socket->waitForDisconnected(1000);
    }

    const QByteArray _head;
    const QByteArray _filler;
    const TestCertificate *_certificate;
    const Options _options;
    std::unique_ptr<QThread> _thread;
    QSemaphore _listening;
    std::atomic<quint16> _port = 0;
    std::atomic<bool> _stop = false;
    std::atomic<qint64> _streamed = 0;
    std::atomic<bool> _closedByClient = false;
    std::atomic<bool> _asked = false;
    std::atomic<bool> _http2 = false;
};

// Compressed bodies as a server sends them with a Content-Encoding.
namespace Packed {

enum class Format { Gzip, Zlib };

inline QByteArray compressed(const QByteArray &data, Format format, int flush = Z_FINISH)
{
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, format == Format::Gzip ? MAX_WBITS + 16 : MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&stream, uLong(data.size()))) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, flush);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

// The start of a stream that never ends, and a piece of it to repeat: a full
// flush leaves the stream where it began, so each piece, without the two
// bytes of the zlib header, adds 1 MiB of zeros to it.
inline QByteArray endlessStart(Format format) { return compressed(QByteArray(1024, '\0'), format, Z_FULL_FLUSH); }
inline QByteArray endlessPiece() { return compressed(QByteArray(1024 * 1024, '\0'), Format::Zlib, Z_FULL_FLUSH).mid(2); }

} // namespace Packed
