// Receiving a 512x512x200 volume from an image server on 127.0.0.1 (the
// server writes pre-encoded messages from another thread): slices/s and
// MB/s of voxels, beside two probes doing only the unavoidable work on the
// same bytes: the loopback transfer alone (read and discard) and the decode
// of the 200 slice images alone (no network). Every run checks the received
// volume against the checksum of the decoded slices. Best of the repetitions
// is the figure to read (the machine is shared).
#include "FeedDevice.h"
#include "ImageServerMessages.h"
#include "ImageServerReader.h"
#include "LoopbackServer.h"
#include "QtNetworkClient.h"
#include "ReceivedVolume.h"
#include "VolumeData.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QThread>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace M = ImageServerMessages;

namespace {

constexpr int W = 512, H = 512, D = 200;
constexpr double voxelMB = double(W) * H * D * 3 / 1e6;

// Smooth blobs with a little noise in three channels, like a cell stack:
// PNG compresses it about as much as real slices.
QImage cellSlice(int z)
{
    QImage image(W, H, QImage::Format_RGB32);
    unsigned state = 2463534242u + unsigned(z) * 7919u;
    for (int y = 0; y < H; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < W; ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const int noise = int(state & 15);
            const int blob = ((x / 32 + y / 32 + z / 16) % 3) * 60;
            line[x] = qRgb((blob + noise) & 255, ((x + z) & 127) + noise, (y & 63) + noise);
        }
    }
    return image;
}

struct Stream
{
    QByteArray bytes;
    std::uint64_t checksum = 0;
};

std::uint64_t fnv(const unsigned char* p, std::size_t n)
{
    std::uint64_t h = 1469598103934665603ull;
    for (std::size_t i = 0; i < n; ++i) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
    return h;
}

const Stream& stream()
{
    static Stream s = [] {
        Stream out;
        out.bytes = M::meta(W, H, D);
        VolumeData v;
        ReceivedVolume::allocate(v, W, H, D);
        for (int z = 0; z < D; ++z) {
            const QImage image = cellSlice(z);
            out.bytes += M::data(image);
            ReceivedVolume::storeSlice(v, z, image);
        }
        out.checksum = fnv(v.voxels, std::size_t(W) * H * D * 3);
        return out;
    }();
    return s;
}

// The quickest run of each benchmark, for the summary after the run.
std::map<std::string, double> quickest;

void counters(benchmark::State& state, double seconds, const char* name)
{
    double& best = quickest.try_emplace(name, seconds).first->second;
    best = std::min(best, seconds);
    state.counters["slices/s"] = benchmark::Counter(D / seconds);
    state.counters["voxel_MB/s"] = benchmark::Counter(voxelMB / seconds);
    state.counters["wire_MB/s"] = benchmark::Counter(double(stream().bytes.size()) / 1e6 / seconds);
}

void BM_ReceiveVolume(benchmark::State& state)
{
    const Stream& s = stream();
    for (auto _ : state) {
        LoopbackServer server;
        VolumeData volume;
        bool finished = false;
        QElapsedTimer t;
        server.serve({{s.bytes, 0}});
        setenv("KESTRAVA_IMAGE_SERVER", QByteArray("127.0.0.1:" + QByteArray::number(server.port())).constData(), 1);
        t.start();
        QtNetworkClient client;
        client.reader.console = nullptr;
        QObject::connect(&client, &QtNetworkClient::ome_allocate_memory_signal,
                         [&](int x, int y, int z, int, int) { ReceivedVolume::allocate(volume, x, y, z); });
        QObject::connect(&client, &QtNetworkClient::ome_load_signal,
                         [&](int index, QPixmap pix) { ReceivedVolume::storeSlice(volume, index, pix.toImage()); });
        QObject::connect(&client, &QtNetworkClient::ome_finished_signal, [&] { finished = true; });
        while (!finished && t.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        const double seconds = double(t.nsecsElapsed()) * 1e-9;
        state.SetIterationTime(seconds);
        counters(state, seconds, "receive (client + store)");
        if (!finished || volume.width != W || fnv(volume.voxels, std::size_t(W) * H * D * 3) != s.checksum)
            state.SkipWithError("the received volume differs from the slices sent");
        server.finish();
    }
}

// Probe: the same bytes over loopback, read and thrown away.
void BM_ProbeLoopbackOnly(benchmark::State& state)
{
    const Stream& s = stream();
    for (auto _ : state) {
        LoopbackServer server;
        server.serve({{s.bytes, 0}});
        QTcpSocket socket;
        QElapsedTimer t;
        t.start();
        socket.connectToHost(QHostAddress::LocalHost, quint16(server.port()));
        qint64 received = 0;
        while (received < s.bytes.size() && t.elapsed() < 60000)
            if (socket.waitForReadyRead(1000))
                received += socket.readAll().size();
        const double seconds = double(t.nsecsElapsed()) * 1e-9;
        state.SetIterationTime(seconds);
        counters(state, seconds, "probe: loopback only");
        server.finish();
    }
}

// Probe: the 200 slices parsed and decoded from memory, nothing stored.
void BM_ProbeDecodeOnly(benchmark::State& state)
{
    const Stream& s = stream();
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        FeedDevice in;
        in.feed(s.bytes);
        ImageServerReader r(nullptr);
        r.begin();
        int images = 0;
        for (ImageServerReader::Step step; (step = r.step(in)) != ImageServerReader::Step::Idle;)
            if (step == ImageServerReader::Step::Image)
                ++images;
            else if (step != ImageServerReader::Step::Meta)
                break;
        const double seconds = double(t.nsecsElapsed()) * 1e-9;
        state.SetIterationTime(seconds);
        counters(state, seconds, "probe: decode only");
        if (images != D)
            state.SkipWithError("not every slice decoded");
    }
}

} // namespace

BENCHMARK(BM_ReceiveVolume)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_ProbeLoopbackOnly)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_ProbeDecodeOnly)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    stream();
    std::printf("stream: %lld bytes for %d slices of %dx%d (%.1f MB of voxels)\n",
                static_cast<long long>(stream().bytes.size()), D, W, H, voxelMB);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nquickest run of each (%d slices of %dx%d):\n", D, W, H);
    for (const auto& [name, seconds] : quickest)
        std::printf("  %-24s %8.1f ms  %7.1f slices/s  %7.1f MB/s of voxels  %7.1f MB/s on the wire\n", name.c_str(),
                    seconds * 1e3, D / seconds, voxelMB / seconds, double(stream().bytes.size()) / 1e6 / seconds);
    return 0;
}
