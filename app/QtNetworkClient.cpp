#include "QtNetworkClient.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpSocket>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

QtNetworkClient::QtNetworkClient(QWidget* parent, Qt::WindowFlags flags) : QMainWindow(parent, flags)
{
    QString host, port;
    configuredServer(host, port);

    auto* central = new QWidget(this);
    auto* row = new QHBoxLayout(central);
    addressEdit = new QLineEdit(host, central);
    portEdit = new QLineEdit(port, central);
    connectButton = new QPushButton(QStringLiteral("Connect"), central);
    row->addWidget(addressEdit, 0, Qt::AlignRight);
    row->addWidget(portEdit, 0, Qt::AlignLeft);
    row->addWidget(connectButton, 0, Qt::AlignLeft);
    setCentralWidget(central);

    socket = new QTcpSocket(this);
    // A whole message of the largest kind fits; beyond that the peer waits.
    socket->setReadBufferSize(ImageServerReader::readBufferBytes);
    connect(socket, &QTcpSocket::readyRead, this, &QtNetworkClient::readyRead);
    connect(addressEdit, &QLineEdit::textChanged, this, &QtNetworkClient::serveraddressChanged);
    connect(portEdit, &QLineEdit::textChanged, this, &QtNetworkClient::serverportChanged);
    connect(connectButton, &QPushButton::pressed, this, &QtNetworkClient::button_pressed);

    hostAddress = QHostAddress(addressEdit->text());
    connectToServer();
}

QtNetworkClient::~QtNetworkClient() = default;

void QtNetworkClient::configuredServer(QString& host, QString& port)
{
    host = QStringLiteral("127.0.0.1");
    port = QString::number(defaultPort);
    const QString value = QString::fromLocal8Bit(qgetenv("KESTRAVA_IMAGE_SERVER")).trimmed();
    if (value.isEmpty())
        return;
    // "[::1]:54623" keeps the colons of an IPv6 address apart from the port's.
    const int close = value.startsWith(QLatin1Char('[')) ? value.indexOf(QLatin1Char(']')) : -1;
    const int colon = close >= 0 ? value.indexOf(QLatin1Char(':'), close)
                                 : (value.count(QLatin1Char(':')) == 1 ? value.indexOf(QLatin1Char(':')) : -1);
    host = close >= 0 ? value.mid(1, close - 1) : (colon >= 0 ? value.left(colon) : value);
    if (colon >= 0)
        port = value.mid(colon + 1);
}

// Every (re)connection starts a new stream: what was half read of the old
// one must not be taken for the start of the new.
void QtNetworkClient::connectToServer()
{
    socket->abort();
    reader.reset();
    bool ok = false;
    const int port = portEdit->text().toInt(&ok, 10);
    if (hostAddress.isNull()) {
        std::printf("ERROR: image server address \"%s\" is not a numeric address.\n",
                    addressEdit->text().toLocal8Bit().constData());
        return;
    }
    if (!ok || port < 1 || port > 65535) {
        std::printf("ERROR: image server port \"%s\" is not a port number.\n",
                    portEdit->text().toLocal8Bit().constData());
        return;
    }
    socket->connectToHost(hostAddress, quint16(port), QIODevice::ReadWrite);
}

void QtNetworkClient::serveraddressChanged(QString)
{
    hostAddress = QHostAddress(addressEdit->text());
    connectToServer();
}

void QtNetworkClient::serverportChanged(QString)
{
    connectToServer();
}

void QtNetworkClient::button_pressed()
{
    std::printf("Trying to connect to server\n");
    connectToServer();
}

void QtNetworkClient::readLater()
{
    if (retryPending)
        return;
    retryPending = true;
    QTimer::singleShot(100, this, [this] {
        retryPending = false;
        if (socket->bytesAvailable() > 0)
            readyRead();
    });
}

void QtNetworkClient::readyRead()
{
    // The slots run inside this call; one of them may run an event loop
    // (a progress dialogue) in which the timer above fires.
    if (receiving || (deferWhile && deferWhile())) {
        readLater();
        return;
    }
    receiving = true;
    struct Done
    {
        bool& flag;
        ~Done() { flag = false; }
    } done{receiving};

    reader.begin();
    // Every complete message buffered is handled now: the socket reports
    // data once, not once per message.
    for (;;) {
        switch (reader.step(*socket)) {
        case ImageServerReader::Step::Idle:
            return;
        case ImageServerReader::Step::Wait:
            if (!socket->waitForReadyRead(waitTimeout)) {
                // What was read of the message stays; the next delivery goes on with it.
                std::printf("Client Socket Timeout\n");
                return;
            }
            break;
        case ImageServerReader::Step::Meta:
            emit ome_allocate_memory_signal(reader.volumeX, reader.volumeY, reader.volumeZ, reader.channels,
                                            reader.timePoints);
            break;
        case ImageServerReader::Step::Image:
            lastImage = QPixmap::fromImage(reader.image);
            // Images before any metadata have no volume to go to.
            if (reader.stores())
                emit ome_load_signal(reader.slice, lastImage);
            if (reader.completes())
                emit ome_finished_signal();
            break;
        case ImageServerReader::Step::Error:
            socket->abort();
            reader.reset();
            return;
        }
    }
}
