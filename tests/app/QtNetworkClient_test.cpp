// The image-server client against a scripted server on 127.0.0.1 in another
// thread: a transfer in separate, split and merged segments, a body that
// comes after a wait timed out, hostile peers (dropped at once, the client
// usable afterwards), the deferral while an operation runs, and the server
// address from the environment.
#include "ConsoleCapture.h"
#include "ImageServerMessages.h"
#include "LoopbackServer.h"
#include "QtNetworkClient.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTcpSocket>
#include <QThread>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>

namespace M = ImageServerMessages;

namespace {

// The client is a window: a QApplication while its tests run. The other
// tests of the folder share this program and run without one.
class AppForTheClient : public ::testing::EmptyTestEventListener
{
public:
    // Creates the application for the one suite named QtNetworkClient, and only if the process has
    // none yet. For another suite app stays null, so OnTestSuiteEnd has nothing to destroy.
    void OnTestSuiteStart(const ::testing::TestSuite& suite) override
    {
        // QApplication keeps a reference to argc and uses the argv pointers for its whole life, so
        // these must outlive this call; as plain locals they would dangle once it returns.
        static int argc = 1;
        static char name[] = "QtNetworkClient_test";
        static char* argv[] = {name, nullptr};
        if (std::strcmp(suite.name(), "QtNetworkClient") == 0 && !QApplication::instance())
            app = new QApplication(argc, argv);
    }
    void OnTestSuiteEnd(const ::testing::TestSuite&) override
    {
        // This runs after every suite of the program. Deleting null does nothing, and the reset
        // keeps the end of the next suite from deleting the same object twice.
        delete app;
        app = nullptr;
    }
    QApplication* app = nullptr;
};
// The comma expression registers the listener while the globals are initialised, before any suite
// starts, and gives the constant its value. Append hands the listener to googletest, which deletes
// it.
const bool appListened = (::testing::UnitTest::GetInstance()->listeners().Append(new AppForTheClient), true);

// Runs the Qt event loop of this thread until done holds or ms milliseconds have passed. The
// client lives in this thread, so its socket makes progress only while events are processed here;
// a plain sleep would stall it. The final call of done counts a condition that came true in the
// last round.
bool waitFor(const std::function<bool()>& done, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return done();
}

// A client of the server on port, and what its signals said, in order.
struct Client
{
    // The client takes its server address from the environment while it is constructed, so the
    // variable is set just before and removed just after, and later tests do not inherit it. The
    // lambdas capture this, so a Client must stay where it was built.
    explicit Client(int port)
    {
        setenv("KESTRAVA_IMAGE_SERVER", QByteArray("127.0.0.1:" + QByteArray::number(port)).constData(), 1);
        client = std::make_unique<QtNetworkClient>();
        unsetenv("KESTRAVA_IMAGE_SERVER");
        QObject::connect(client.get(), &QtNetworkClient::ome_allocate_memory_signal,
                         [this](int x, int y, int z, int c, int t) {
                             log << QStringLiteral("alloc %1 %2 %3 %4 %5").arg(x).arg(y).arg(z).arg(c).arg(t);
                         });
        QObject::connect(client.get(), &QtNetworkClient::ome_load_signal, [this](int index, QPixmap pix) {
            // The red value of pixel (1, 0) tells the slices apart: seeds 0, 1 and 2 of M::slice
            // give 1, 17 and 33. The image must be at least two pixels wide.
            const QImage image = pix.toImage();
            log << QStringLiteral("load %1 %2x%3 %4")
                       .arg(index)
                       .arg(image.width())
                       .arg(image.height())
                       .arg(qRed(image.pixel(1, 0)));
        });
        QObject::connect(client.get(), &QtNetworkClient::ome_finished_signal, [this] { log << QStringLiteral("finished"); });
    }
    std::unique_ptr<QtNetworkClient> client;
    QStringList log;
};

// The metadata announce a depth of 3, yet four images follow. The last one has no place in the
// volume and shows what the client does with a surplus slice.
QByteArray fourSlices()
{
    QByteArray bytes = M::meta(4, 3, 3);
    for (int k = 0; k < 4; ++k)
        bytes += M::data(M::slice(4, 3, k));
    return bytes;
}

// The first "finished" follows the third slice, which completes the volume. The surplus fourth
// image gives no load line but a second "finished".
const QStringList fourSlicesLog = {"alloc 4 3 3 3 1", "load 0 4x3 1", "load 1 4x3 17", "load 2 4x3 33", "finished",
                                   "finished"};

} // namespace

TEST(QtNetworkClient, SlicesArriveWhateverTheSegmentsAre)
{
    const QByteArray bytes = fourSlices();
    std::vector<LoopbackServer::Segment> separate;
    separate.push_back({M::meta(4, 3, 3), 0});
    for (int k = 0; k < 4; ++k)
        separate.push_back({M::data(M::slice(4, 3, k)), 20});
    std::vector<LoopbackServer::Segment> split;
    // Pieces of 13 bytes ignore the message boundaries, so headers and numbers get cut in two.
    // mid() returns a shorter last piece when fewer than 13 bytes are left.
    for (int at = 0; at < bytes.size(); at += 13)
        split.push_back({bytes.mid(at, 13), 2});
    const struct
    {
        const char* name;
        std::vector<LoopbackServer::Segment> segments;
    } cases[] = {
        {"separate", separate},
        {"split", split},
        {"merged", {{bytes, 50}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer server;
        server.serve(c.segments);
        Client client(server.port());
        // The wait ends on the number of entries and not on their content, so a wrong log fails at
        // the comparison below with both lists printed instead of running into the time limit.
        EXPECT_TRUE(waitFor([&] { return client.log.size() >= fourSlicesLog.size(); }));
        EXPECT_EQ(client.log, fourSlicesLog);
        EXPECT_EQ(client.client->lastImage.width(), 4);
        server.finish();
    }
}

TEST(QtNetworkClient, ABodyAfterATimedOutWaitCompletesTheMessage)
{
    const QByteArray image = M::data(M::slice(4, 3, 1));
    // The body starts after the header and the four bytes of the image size. Cutting three bytes
    // later puts the size and the beginning of the body into the first delivery, so the client is
    // already inside the body when the data stop.
    const int bodyStart = int(M::headerOf(QStringLiteral("IMAGEDATA")).size()) + 4;
    LoopbackServer server;
    server.serve({{M::meta(4, 3, 1) + image.left(bodyStart + 3), 0}, {image.mid(bodyStart + 3), 600}});
    testing::internal::CaptureStdout();
    Client client(server.port());
    // Must be well below the 600 ms pause before the rest of the image, or no wait would time out.
    // It is set before waitFor runs the events that deliver the data.
    client.client->waitTimeout = 100;
    const bool done = waitFor([&] { return client.log.size() >= 3; });
    // The capture ends before the ASSERT, which may leave the test: a capture still open would
    // make the next CaptureStdout abort the program.
    const std::string out = capturedStdout();
    ASSERT_TRUE(done);
    EXPECT_EQ(client.log, QStringList({"alloc 4 3 1 3 1", "load 0 4x3 17", "finished"}));
    EXPECT_NE(out.find("Client Socket Timeout\n"), std::string::npos);
    // The size was read once; the later delivery went on with the body.
    EXPECT_EQ(out.find("Reading image size...\n"), out.rfind("Reading image size...\n"));
    EXPECT_NE(out.find("Client Socket Timeout\nReading image."), std::string::npos) << out;
}

TEST(QtNetworkClient, HostilePeersAreDroppedAtOnceAndTheClientStaysUsable)
{
    // Writes bare 32-bit numbers, so a case can send sizes that contradict each other or the data.
    // The 20 in the metadata cases is the byte count of the five numbers after it.
    auto raw = [](std::initializer_list<qint32> values) {
        return M::stream([&](QDataStream& out) {
            for (qint32 v : values)
                out << v;
        });
    };
    const QByteArray metaHeader = M::headerOf(QStringLiteral("IMAGEMETA"));
    // log is what the client may have signalled before the drop. Only the last case sends valid
    // metadata first, so only there an allocation is expected. In "huge sizes" the three sides
    // multiply to 2^60, far beyond an int.
    const struct
    {
        const char* name;
        QByteArray bytes;
        QStringList log;
    } cases[] = {
        {"unknown header", M::headerOf(QStringLiteral("IMAGEFOO")) + M::meta(2, 2, 1), {}},
        {"2 GiB string length", raw({22, qint32(0x80000000u)}) + QByteArray(18, 'A'), {}},
        {"zero sizes", metaHeader + raw({20, 0, 0, 0, 3, 1}), {}},
        {"negative sizes", metaHeader + raw({20, -4, 4, 4, 3, 1}), {}},
        {"huge sizes", metaHeader + raw({20, 1 << 20, 1 << 20, 1 << 20, 3, 1}), {}},
        {"huge image size", M::meta(2, 2, 1) + M::headerOf(QStringLiteral("IMAGEDATA")) + raw({0x7fffffff}),
         {"alloc 2 2 1 3 1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer server;
        server.serve({{c.bytes, 0}});
        Client client(server.port());
        QElapsedTimer t;
        t.start();
        testing::internal::CaptureStdout();
        // An unconnected socket alone proves nothing, since it is also unconnected before the
        // connection is made; server.sent makes sure the bytes went out first.
        const bool dropped = waitFor([&] {
            return server.sent && client.client->socket->state() == QAbstractSocket::UnconnectedState;
        });
        const std::string out = capturedStdout();
        EXPECT_TRUE(dropped);
        EXPECT_LT(t.elapsed(), 2000); // no wait for data that will not come
        EXPECT_NE(out.find("ERROR: image server: "), std::string::npos) << out;
        EXPECT_EQ(client.log, c.log);
        // The reader must be back at its start. Leftover state would make it take the first bytes
        // of the next connection for the rest of the old message.
        EXPECT_EQ(client.client->reader.headerRead, 0);
        EXPECT_EQ(client.client->reader.volumeZ, 0);

        // A good server on another port: the port field reconnects.
        LoopbackServer good;
        good.serve({{fourSlices(), 0}});
        // Drops the entries of the first connection, so the comparison below sees only what the
        // good server caused.
        client.log.clear();
        // The port field reconnects when its text changes; a port used again needs the button.
        const QString port = QString::number(good.port());
        if (client.client->portEdit->text() == port)
            client.client->button_pressed();
        else
            client.client->portEdit->setText(port);
        EXPECT_TRUE(waitFor([&] { return client.log.size() >= fourSlicesLog.size(); }));
        EXPECT_EQ(client.log, fourSlicesLog);
    }
}

// Without metadata there is no volume to put an image into, so the first image leaves no log entry
// and the connection stays open. The red value 17 belongs to seed 1: the second image became slice
// 0, so the dropped one did not use up an index.
TEST(QtNetworkClient, AnImageBeforeAnyMetadataGoesNowhere)
{
    LoopbackServer server;
    server.serve({{M::data(M::slice(2, 2, 0)), 0}, {M::meta(2, 2, 1) + M::data(M::slice(2, 2, 1)), 50}});
    Client client(server.port());
    EXPECT_TRUE(waitFor([&] { return client.log.size() >= 3; }));
    EXPECT_EQ(client.log, QStringList({"alloc 2 2 1 3 1", "load 0 2x2 17", "finished"}));
    EXPECT_EQ(client.client->socket->state(), QAbstractSocket::ConnectedState);
}

TEST(QtNetworkClient, DataWaitWhileAnOperationRuns)
{
    LoopbackServer server;
    server.serve({{fourSlices(), 0}});
    // Declared before the client, whose deferWhile refers to it, so it is destroyed after the
    // client.
    bool busy = true;
    Client client(server.port());
    client.client->deferWhile = [&busy] { return busy; };
    // Bytes that wait unread in the socket show that the data arrived and the client held back; an
    // empty log alone could also mean that nothing had come yet.
    ASSERT_TRUE(waitFor([&] { return server.sent && client.client->socket->bytesAvailable() > 0; }));
    // A condition that never holds turns waitFor into 300 ms of plain event processing, in which
    // the client has every chance to read too early. The result is of no interest.
    waitFor([] { return false; }, 300);
    EXPECT_TRUE(client.log.isEmpty());
    // The server has already sent everything, so no further message prompts the client: it has to
    // notice by itself that the operation ended.
    busy = false;
    EXPECT_TRUE(waitFor([&] { return client.log.size() >= fourSlicesLog.size(); }));
    EXPECT_EQ(client.log, fourSlicesLog);
}

TEST(QtNetworkClient, TheServerComesFromTheEnvironment)
{
    // Unset and empty both give the defaults, and a missing port gives the default port. Brackets
    // mark where an IPv6 address ends: "[::1]:7000" has a port, while the last colon of a bare
    // "::1" belongs to the address.
    const struct
    {
        const char* value;
        const char* host;
        const char* port;
    } cases[] = {
        {nullptr, "127.0.0.1", "54623"},
        {"", "127.0.0.1", "54623"},
        {"10.1.2.3:6000", "10.1.2.3", "6000"},
        {"10.1.2.3", "10.1.2.3", "54623"},
        {"[::1]:7000", "::1", "7000"},
        {"::1", "::1", "54623"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "unset");
        if (c.value)
            setenv("KESTRAVA_IMAGE_SERVER", c.value, 1);
        else
            unsetenv("KESTRAVA_IMAGE_SERVER");
        QString host, port;
        QtNetworkClient::configuredServer(host, port);
        EXPECT_EQ(host, QString::fromLatin1(c.host));
        EXPECT_EQ(port, QString::fromLatin1(c.port));
    }
    unsetenv("KESTRAVA_IMAGE_SERVER");

    // A name is no address: nothing is tried.
    setenv("KESTRAVA_IMAGE_SERVER", "imaging-host:6000", 1);
    const std::string out = printedBy([] {
        QtNetworkClient client;
        EXPECT_EQ(client.socket->state(), QAbstractSocket::UnconnectedState);
    });
    unsetenv("KESTRAVA_IMAGE_SERVER");
    EXPECT_NE(out.find("is not a numeric address"), std::string::npos);
}
