// The image-server message reader on arbitrary bytes: it must end, refuse
// what breaks the protocol instead of allocating or reading past a frame,
// announce only volumes the data model holds, and give the same messages
// however the stream is cut into deliveries. The first input byte chooses
// the cuts.
#include "FeedDevice.h"
#include "ImageServerReader.h"
#include "VolumeData.h"

#include <cstdint>
#include <vector>

namespace {

struct Event
{
    int kind, a, b, c, d;
    bool operator!=(const Event& o) const
    {
        return kind != o.kind || a != o.a || b != o.b || c != o.c || d != o.d;
    }
};

// Feeds bytes in pieces of the given length (0 = all at once).
std::vector<Event> run(const QByteArray& bytes, int piece)
{
    FeedDevice in;
    ImageServerReader r(nullptr);
    std::vector<Event> events;
    int at = 0;
    ImageServerReader::Step last = ImageServerReader::Step::Idle;
    while (at < bytes.size() && last != ImageServerReader::Step::Error) {
        const int n = piece > 0 ? piece : int(bytes.size());
        in.feed(bytes.mid(at, n));
        at += n;
        r.begin();
        for (;;) {
            last = r.step(in);
            if (last == ImageServerReader::Step::Meta) {
                if (VolumeData::voxelBytes(r.volumeX, r.volumeY, r.volumeZ) == 0 || r.count != 0)
                    __builtin_trap();
                events.push_back({1, r.volumeX, r.volumeY, r.volumeZ, 0});
            } else if (last == ImageServerReader::Step::Image) {
                if (r.stores() && (r.slice < 0 || r.slice >= r.volumeZ))
                    __builtin_trap();
                events.push_back({2, r.slice, r.image.width(), r.image.height(), r.stores() ? 1 : 0});
            } else {
                break;
            }
        }
        if (r.headerSize > ImageServerReader::maxHeaderBytes || r.metaSize > ImageServerReader::maxMetaBytes ||
            r.imageSize > ImageServerReader::maxImageBytes)
            __builtin_trap();
    }
    events.push_back({last == ImageServerReader::Step::Error ? 3 : 0, 0, 0, 0, 0});
    return events;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const std::vector<Event> whole = run(bytes, 0);
    const std::vector<Event> cut = run(bytes, 1 + data[0] % 61);
    if (whole.size() != cut.size())
        __builtin_trap();
    for (std::size_t i = 0; i < whole.size(); ++i)
        if (whole[i] != cut[i])
            __builtin_trap();
    return 0;
}
