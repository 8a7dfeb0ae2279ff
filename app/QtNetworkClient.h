#pragma once
// The image-server client: receives volumes that an outside image server
// pushes over TCP, slice by slice, and hands them on through three signals
// (the main window allocates, fills and finishes the volume). It only
// receives. Its window (address, port, "Connect") is built but shown by no
// control; it connects once at construction to the server that
// KESTRAVA_IMAGE_SERVER=host:port names (a numeric address), by default
// 127.0.0.1 and port 54623.
//
// It lives on the GUI thread. Inside a message it blocks in
// waitForReadyRead, up to waitTimeout ms per wait; the protocol itself is
// ImageServerReader's.
#include "ImageServerReader.h"

#include <QHostAddress>
#include <QMainWindow>
#include <QPixmap>
#include <QString>
#include <functional>

class QLineEdit;
class QPushButton;
class QTcpSocket;

class QtNetworkClient : public QMainWindow
{
    Q_OBJECT

public:
    explicit QtNetworkClient(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~QtNetworkClient() override;

    static constexpr int defaultPort = 54623;
    // The server host and port texts: KESTRAVA_IMAGE_SERVER ("host:port",
    // "host", or "[v6 address]:port"), else "127.0.0.1" and "54623".
    static void configuredServer(QString& host, QString& port);

    QTcpSocket* socket = nullptr;
    QHostAddress hostAddress;
    QLineEdit* addressEdit = nullptr;
    QLineEdit* portEdit = nullptr;
    QPushButton* connectButton = nullptr;
    ImageServerReader reader; // the receive state
    QPixmap lastImage;        // the last image received
    int waitTimeout = 5000;   // ms per wait for the rest of a message

    // While this returns true (a progress dialogue or a modal dialogue is
    // running), arrived data stay in the socket and are read a little later,
    // so that no volume is replaced under a running operation.
    std::function<bool()> deferWhile;

public slots:
    void readyRead();
    void serveraddressChanged(QString text);
    void serverportChanged(QString text);
    void button_pressed();

signals:
    void ome_allocate_memory_signal(int x, int y, int z, int c, int t);
    void ome_load_signal(int index, QPixmap pix);
    void ome_finished_signal();

private:
    void connectToServer();
    void readLater();
    bool receiving = false;
    bool retryPending = false;
};
