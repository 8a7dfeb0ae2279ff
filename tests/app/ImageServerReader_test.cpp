// The image-server message reader on bytes fed by hand: a volume transfer
// with its console texts, the same bytes in every split, resuming after a
// wait without reading a size again, images outside a transfer, and hostile
// streams, each refused with the stream given up.
#include "FeedDevice.h"
#include "ImageServerMessages.h"
#include "ImageServerReader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace M = ImageServerMessages;
using Step = ImageServerReader::Step;

namespace {

// The console of a reader, kept in memory.
struct Console
{
    // The stream writes its buffer address and length into text and size. Their initialisers have
    // already run when this body starts, so they cannot overwrite what open_memstream stores.
    Console() { file = open_memstream(&text, &size); }
    // Closing may still flush into the buffer, so the buffer is freed only afterwards. The stream
    // allocates it with malloc, hence free and not delete.
    ~Console()
    {
        std::fclose(file);
        std::free(text);
    }
    std::string read()
    {
        // Until a flush, text and size may be stale. The copy returned holds everything printed
        // since construction, so a second read repeats the first part; it also stays valid when
        // later output moves the buffer.
        std::fflush(file);
        return std::string(text, size);
    }
    char* text = nullptr;
    size_t size = 0;
    std::FILE* file = nullptr;
};

// What one complete message gave.
struct Event
{
    // Only Meta or Image gets here; drain hands every other step back separately.
    Step step;
    int a, b, c; // Meta: x, y, z; Image: slice, width, stores
    bool completes;
    // Zero for Meta and for a null image. A black pixel is still distinct, since qRgb(0, 0, 0) has
    // its alpha bits set.
    unsigned firstPixel;
    bool operator==(const Event& o) const
    {
        return step == o.step && a == o.a && b == o.b && c == o.c && completes == o.completes &&
               firstPixel == o.firstPixel;
    }
};

// Steps until the reader needs more; the last step is returned in last.
std::vector<Event> drain(ImageServerReader& r, QIODevice& in, Step& last)
{
    std::vector<Event> events;
    // Called at the start of each drain, also when the previous one stopped in the middle of a
    // message, so begin must leave a half-read message intact.
    r.begin();
    for (;;) {
        last = r.step(in);
        if (last == Step::Meta)
            events.push_back({last, r.volumeX, r.volumeY, r.volumeZ, r.completes(), 0});
        else if (last == Step::Image)
            events.push_back({last, r.slice, r.image.width(), r.stores(), r.completes(),
                              r.image.isNull() ? 0u : unsigned(r.image.pixel(0, 0))});
        else
            return events;
    }
}

QByteArray threeSlices()
{
    return M::meta(4, 3, 3) + M::data(M::slice(4, 3, 0)) + M::data(M::slice(4, 3, 1)) + M::data(M::slice(4, 3, 2));
}

} // namespace

TEST(ImageServerReader, ThreeSlicesFillInOrderAndCompleteOnceAfterTheLast)
{
    FeedDevice in;
    in.feed(threeSlices());
    ImageServerReader r(nullptr);
    Step last;
    const std::vector<Event> events = drain(r, in, last);
    // The first pixel identifies the slice: slice z gives qRgb(16 * z, 0, z), so slice 2 gives
    // (32, 0, 2). Swapped or repeated slices would show here. Only the third image completes, as
    // the depth is 3.
    const std::vector<Event> expected = {
        {Step::Meta, 4, 3, 3, false, 0},
        {Step::Image, 0, 4, 1, false, qRgb(0, 0, 0)},
        {Step::Image, 1, 4, 1, false, qRgb(16, 0, 1)},
        {Step::Image, 2, 4, 1, true, qRgb(32, 0, 2)},
    };
    EXPECT_EQ(events, expected);
    // Idle, not Wait: the bytes end exactly between two messages. The count of the finished
    // transfer remains, while the fields for reading one message are cleared for the next.
    EXPECT_EQ(last, Step::Idle);
    EXPECT_EQ(r.count, 3);
    EXPECT_EQ(r.headerRead, 0);
    EXPECT_EQ(r.imageSize, 0);
    EXPECT_TRUE(r.header.isEmpty());
}

TEST(ImageServerReader, PrintsTheConsoleTextsOfEachStage)
{
    // Declared before the reader, so it is destroyed after it and the reader never holds a closed
    // file.
    Console console;
    FeedDevice in;
    ImageServerReader r(console.file);
    const QByteArray meta = M::meta(4, 3, 2, 3, 1);
    in.feed(meta);
    Step last;
    drain(r, in, last);
    EXPECT_EQ(console.read(), "Reading header...\nReading header size...\nheader_string: IMAGEMETA\n"
                              "Reading image metadata size...\nreading image metadata .\nmetadata(4,3,2,3,1)\n");

    // An image whose body comes later: one dot per wait, and the next
    // delivery goes on without reading the size again.
    const QByteArray image = M::data(M::slice(4, 3, 0));
    // The body begins after the header and the four bytes of the image size. Cutting five bytes
    // into it lets the size be read but leaves the image incomplete.
    const int bodyStart = int(M::headerOf(QStringLiteral("IMAGEDATA")).size()) + 4;
    in.feed(image.left(bodyStart + 5));
    drain(r, in, last);
    EXPECT_EQ(last, Step::Wait);
    // A size kept across the wait tells the reader to go on with the body; it would otherwise take
    // the next image bytes for a size.
    const qint32 size = r.imageSize;
    EXPECT_EQ(size, image.size() - bodyStart);
    in.feed(image.mid(bodyStart + 5));
    drain(r, in, last);
    EXPECT_EQ(console.read(),
              "Reading header...\nReading header size...\nheader_string: IMAGEMETA\n"
              "Reading image metadata size...\nreading image metadata .\nmetadata(4,3,2,3,1)\n"
              "Reading header...\nReading header size...\nheader_string: IMAGEDATA\n"
              "Reading image size...\nReading image..Reading image.\nimage: 4 x 3\nzhelper 1\n");
}

TEST(ImageServerReader, EverySplitOfTheStreamGivesTheSameMessages)
{
    const QByteArray bytes = threeSlices();
    FeedDevice whole;
    whole.feed(bytes);
    ImageServerReader reference(nullptr);
    Step last;
    const std::vector<Event> expected = drain(reference, whole, last);
    // One metadata message and three images. Without this check, a reader giving nothing at all
    // would agree with itself at every cut.
    ASSERT_EQ(expected.size(), 4u);

    // From 1 to size - 1, so neither part is empty. The cuts fall inside size fields, strings and
    // pixels as well as between messages.
    for (int cut = 1; cut < bytes.size(); ++cut) {
        FeedDevice in;
        ImageServerReader r(nullptr);
        in.feed(bytes.left(cut));
        std::vector<Event> events = drain(r, in, last);
        // Either Idle or Wait is right here, depending on where the cut falls; only an error is
        // wrong.
        ASSERT_NE(last, Step::Error) << "cut " << cut;
        in.feed(bytes.mid(cut));
        for (const Event& e : drain(r, in, last))
            events.push_back(e);
        ASSERT_EQ(events, expected) << "cut " << cut;
        ASSERT_EQ(last, Step::Idle) << "cut " << cut;
    }

    // One byte at a time.
    FeedDevice in;
    ImageServerReader r(nullptr);
    std::vector<Event> events;
    // Now even a four-byte size arrives over four drains, so no field may be taken before all its
    // bytes are there.
    for (char byte : bytes) {
        in.feed(QByteArray(1, byte));
        for (const Event& e : drain(r, in, last))
            events.push_back(e);
        ASSERT_NE(last, Step::Error);
    }
    EXPECT_EQ(events, expected);
}

TEST(ImageServerReader, ImagesOutsideATransferAreNotStored)
{
    FeedDevice in;
    ImageServerReader r(nullptr);
    // One reader serves all three stages below, so each starts from the state the previous one
    // left.
    Step last;
    // Before any metadata: read, neither stored nor completing.
    in.feed(M::data(M::slice(2, 2, 0)));
    std::vector<Event> events = drain(r, in, last);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_FALSE(events[0].c);
    EXPECT_FALSE(events[0].completes);

    // A fourth image after three: not stored, completes again.
    in.feed(threeSlices() + M::data(M::slice(4, 3, 3)));
    events = drain(r, in, last);
    // Event 0 is the metadata and events 1 to 3 fill the volume. Event 4 has slice index 3, one
    // past the last slice of a depth of 3.
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[4].a, 3);
    EXPECT_FALSE(events[4].c);
    EXPECT_TRUE(events[4].completes);

    // A null image (its marker alone) is a slice with nothing in it.
    in.feed(M::meta(2, 2, 1) + M::data(QImage()));
    events = drain(r, in, last);
    // The new metadata starts the slices again at 0. With a depth of 1 the null image is both
    // first and last, so it counts as stored and completes; whoever takes the slice must expect a
    // null image.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_TRUE(r.image.isNull());
    EXPECT_TRUE(events[1].c);
    EXPECT_TRUE(events[1].completes);
}

TEST(ImageServerReader, HostileStreamsAreRefused)
{
    auto raw = [](std::initializer_list<qint32> values) {
        return M::stream([&](QDataStream& out) {
            for (qint32 v : values)
                out << v;
        });
    };
    const QByteArray metaHeader = M::headerOf(QStringLiteral("IMAGEMETA"));
    const QByteArray dataHeader = M::headerOf(QStringLiteral("IMAGEDATA"));
    // A 22-byte header whose string claims 2 GiB, or an odd length.
    const QByteArray bigString = raw({22, qint32(0x80000000u)}) + QByteArray(18, 'A');
    // The 22 bytes are a four-byte length and 18 bytes of text, nine UTF-16 characters. All are
    // present, so the refusal comes from the length itself and not from waiting for more. An odd
    // byte count cannot be whole characters.
    const QByteArray oddString = raw({22, 17}) + QByteArray(18, 'A');
    // Twelve bytes as announced: a marker of 1, meaning an image follows, then eight bytes that
    // are no image.
    const QByteArray garbageImage = raw({12, 1}) + QByteArray(8, 'x');
    // Valid metadata takes 20 bytes, five sizes of four; the short case announces 8 and holds two.
    // In the overflow case 65536 * 65536 * 2 is 2^33, which wraps to 0 in 32 bits and would pass a
    // limit checked in int.
    const struct
    {
        const char* name;
        QByteArray bytes;
        const char* error;
    } cases[] = {
        {"zero header size", raw({0}), "header size 0"},
        {"negative header size", raw({-5}), "header size -5"},
        {"huge header size", raw({0x7fffffff}), "header size 2147483647"},
        {"2 GiB string length", bigString, "header string of 2147483648 bytes"},
        {"odd string length", oddString, "header string of 17 bytes"},
        {"unknown header", M::headerOf(QStringLiteral("IMAGEFOO")), "unknown header \"IMAGEFOO\""},
        {"zero metadata size", metaHeader + raw({0}), "metadata size 0"},
        {"huge metadata size", metaHeader + raw({1 << 30}), "metadata size 1073741824"},
        {"short metadata", metaHeader + raw({8, 4, 4}), "holds no five sizes"},
        {"zero width", metaHeader + raw({20, 0, 4, 4, 3, 1}), "0 x 4 x 4 voxels"},
        {"negative depth", metaHeader + raw({20, 4, 4, -3, 3, 1}), "4 x 4 x -3 voxels"},
        {"over the data model", metaHeader + raw({20, 100000, 100000, 100000, 3, 1}), "outside the data model"},
        {"int overflow", metaHeader + raw({20, 65536, 65536, 2, 3, 1}), "outside the data model"},
        {"zero image size", dataHeader + raw({0}), "image size 0"},
        {"huge image size", dataHeader + raw({0x7fffffff}), "image size 2147483647"},
        {"undecodable image", dataHeader + garbageImage, "does not decode"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FeedDevice in;
        in.feed(c.bytes);
        ImageServerReader r(nullptr);
        Step last;
        // A refused message must give no event, even where its header was accepted.
        EXPECT_TRUE(drain(r, in, last).empty());
        EXPECT_EQ(last, Step::Error);
        EXPECT_NE(r.error.indexOf(QString::fromLatin1(c.error)), -1) << r.error.toStdString();
        // Refused sizes must not reach the volume fields, or later images would be counted against
        // them.
        EXPECT_EQ(r.volumeZ, 0);
        // A reset must drop the partly read header, so that the next stream is read from its first
        // size.
        r.reset();
        EXPECT_EQ(r.headerRead, 0);
        EXPECT_EQ(r.headerSize, 0);
        EXPECT_TRUE(r.header.isEmpty());
    }
}
