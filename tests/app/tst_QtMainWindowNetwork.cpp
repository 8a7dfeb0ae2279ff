// The main window receiving volumes from a scripted image server on
// 127.0.0.1: a transfer replaces the loaded volume and renews textures and
// slice views; hostile peers leave the loaded volume as it was; data that
// arrive while an operation runs wait for its end.
#include "Feedback.h"
#include "ImageServerMessages.h"
#include "LoopbackServer.h"
#include "MeshListObject.h"
#include "QtGLWidget.h"
#include "QtIsoSurfaceWidget.h"
#include "QtMainWindow.h"
#include "QtNetworkClient.h"
#include "QtVolumeEditorDialogue.h"
#include "ReceivedVolume.h"

#include <QLineEdit>
#include <QListWidget>
#include <QTcpSocket>
#include <QTest>
#include <cstring>
#include <vector>

namespace M = ImageServerMessages;

namespace {

// The loaded volume before the server speaks: 3x2x2 bytes 1..36, 16-bit.
void loadOld(VolumeData& v)
{
    QVERIFY(ReceivedVolume::allocate(v, 3, 2, 2));
    for (int i = 0; i < 36; ++i)
        v.voxels[i] = static_cast<unsigned char>(i + 1);
    QVERIFY(v.allocateSlices16(2, 6));
    v.is16bit = true;
    v.fileName = QStringLiteral("old.dat");
}

bool isOld(const VolumeData& v)
{
    if (v.width != 3 || v.height != 2 || v.depth != 2 || !v.is16bit || !v.voxels)
        return false;
    for (int i = 0; i < 36; ++i)
        if (v.voxels[i] != i + 1)
            return false;
    return true;
}

// The port field reconnects when its text changes; a port used again needs the button.
void connectTo(QtMainWindow& w, const LoopbackServer& server)
{
    const QString port = QString::number(server.port());
    if (w.networkClient->portEdit->text() == port)
        w.networkClient->button_pressed();
    else
        w.networkClient->portEdit->setText(port);
}

QByteArray raw(std::initializer_list<qint32> values)
{
    return M::stream([&](QDataStream& out) {
        for (qint32 v : values)
            out << v;
    });
}

} // namespace

class TestQtMainWindowNetwork : public QObject
{
    Q_OBJECT

private slots:
    void transferReplacesTheLoadedVolume();
    void hostilePeersLeaveTheLoadedVolume();
    void anOversizedImageFillsOnlyItsSlice();
    void dataWaitForARunningOperation();
};

void TestQtMainWindowNetwork::transferReplacesTheLoadedVolume()
{
    QtMainWindow w;
    // The client's window: no parent, hidden until openOME_event.
    QVERIFY(!w.networkClient->parent());
    QVERIFY(!w.networkClient->isVisible());
    w.openOME_event();
    QVERIFY(w.networkClient->isVisible());
    w.networkClient->hide();
    QStringList trace;
    w.loadTrace = &trace;
    VolumeData& v = w.view()->volumeData;
    loadOld(v);
    // A surface of the old volume, listed in the editor as an extraction leaves it.
    MeshListObject& surfaces = w.view()->renderer.meshList;
    surfaces.new_mesh();
    surfaces.add(QStringLiteral("old surface"), Vector(1, 1, 1), 100, 50, 1.0f, 1.0f, 1);
    QtIsoSurfaceWidget* isoEditor = w.volumeEditor->page;
    isoEditor->listBox->addItem(QStringLiteral("old surface"));
    isoEditor->itemCount = 1;
    LoopbackServer server;
    QByteArray bytes = M::meta(4, 3, 3);
    // The fourth image stores nothing and renews the views once more.
    for (int k = 0; k < 4; ++k)
        bytes += M::data(M::slice(4, 3, k));
    server.serve({{bytes, 0}});
    connectTo(w, server);
    QTRY_COMPARE_WITH_TIMEOUT(trace.size(), 10, 5000);
    const QStringList finish = {"loadTextures", "view_editor_refresh", "createSliceFrames", "redraw"};
    QCOMPARE(trace, QStringList({"alloc", "clear_surfaces"}) + finish + finish);
    QVERIFY(surfaces.names.empty());
    QCOMPARE(isoEditor->listBox->count(), 0);
    QCOMPARE(v.width, 4);
    QCOMPARE(v.sourceHeight, 3);
    QCOMPARE(v.depth, 3);
    QVERIFY(!v.is16bit);
    QVERIFY(!v.slices16);
    QCOMPARE(v.fileName, QStringLiteral("old.dat"));
    for (int z = 0; z < 3; ++z)
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) {
                const unsigned char* voxel = v.voxels + v.index(x, y, z) * 3;
                QCOMPARE(int(voxel[0]), x + 16 * z);
                QCOMPARE(int(voxel[1]), y);
                QCOMPARE(int(voxel[2]), z);
            }
    // The blue histogram counts each slice's seed once per pixel, and only these.
    QCOMPARE(v.histRGB[0][2] + v.histRGB[1][2] + v.histRGB[2][2], 36.0);
}

void TestQtMainWindowNetwork::hostilePeersLeaveTheLoadedVolume()
{
    const QByteArray metaHeader = M::headerOf(QStringLiteral("IMAGEMETA"));
    const struct
    {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"image before metadata", M::data(M::slice(3, 2, 7))},
        {"zero sizes", metaHeader + raw({20, 0, 2, 2, 3, 1})},
        {"negative sizes", metaHeader + raw({20, 3, -2, 2, 3, 1})},
        {"huge sizes", metaHeader + raw({20, 50000, 50000, 50000, 3, 1})},
        {"2 GiB string length", raw({22, qint32(0x80000000u)}) + QByteArray(18, 'A')},
        {"unknown header", M::headerOf(QStringLiteral("IMAGEXYZ")) + M::meta(2, 2, 2)},
    };
    QtMainWindow w;
    VolumeData& v = w.view()->volumeData;
    loadOld(v);
    for (const auto& c : cases) {
        LoopbackServer server;
        server.serve({{c.bytes, 0}}, false);
        connectTo(w, server);
        QTRY_VERIFY_WITH_TIMEOUT(server.sent, 5000);
        // The client either dropped the peer or read what it had.
        QTRY_VERIFY_WITH_TIMEOUT(w.networkClient->socket->state() == QAbstractSocket::UnconnectedState ||
                                     w.networkClient->socket->bytesAvailable() == 0,
                                 5000);
        QTest::qWait(50);
        QVERIFY2(isOld(v), c.name);
    }
    // Still responsive: a good transfer goes through afterwards.
    LoopbackServer server;
    server.serve({{M::meta(2, 2, 1) + M::data(M::slice(2, 2, 0)), 0}});
    connectTo(w, server);
    QTRY_COMPARE_WITH_TIMEOUT(v.width, 2, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!w.networkClient->lastImage.isNull(), 5000);
}

void TestQtMainWindowNetwork::anOversizedImageFillsOnlyItsSlice()
{
    QtMainWindow w;
    VolumeData& v = w.view()->volumeData;
    loadOld(v);
    LoopbackServer server;
    server.serve({{M::meta(4, 3, 2) + M::data(M::slice(9, 7, 1)) + M::data(M::slice(2, 1, 2)), 0}});
    connectTo(w, server);
    QTRY_COMPARE_WITH_TIMEOUT(w.networkClient->reader.count, 2, 5000);
    QCOMPARE(v.width, 4);
    QCOMPARE(v.depth, 2);
    for (int z = 0; z < 2; ++z)
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) {
                const unsigned char* voxel = v.voxels + v.index(x, y, z) * 3;
                const bool copied = z == 0 || (x < 2 && y < 1);
                QCOMPARE(int(voxel[0]), copied ? (x + 16 * (z + 1)) & 255 : 0);
                QCOMPARE(int(voxel[1]), copied ? y : 0);
                QCOMPARE(int(voxel[2]), copied ? z + 1 : 0);
            }
}

void TestQtMainWindowNetwork::dataWaitForARunningOperation()
{
    QtMainWindow w;
    VolumeData& v = w.view()->volumeData;
    loadOld(v);
    LoopbackServer server;
    server.serve({{M::meta(2, 2, 1) + M::data(M::slice(2, 2, 0)), 0}});
    {
        const auto progress = Feedback::startProgress(QStringLiteral("Working..."), 10);
        connectTo(w, server);
        QTRY_VERIFY_WITH_TIMEOUT(w.networkClient->socket->bytesAvailable() > 0, 5000);
        QTest::qWait(300);
        QVERIFY(isOld(v));
    }
    QTRY_COMPARE_WITH_TIMEOUT(v.width, 2, 5000);
    QCOMPARE(v.depth, 1);
}

QTEST_MAIN(TestQtMainWindowNetwork)
#include "tst_QtMainWindowNetwork.moc"
