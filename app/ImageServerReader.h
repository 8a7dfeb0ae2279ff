#pragma once
// The receiving side of the image-server protocol, apart from any socket:
// a Qt data stream (version Qt_4_0, big-endian) of messages, each a qint32
// size and the header string "IMAGEMETA" or "IMAGEDATA", then a qint32 size
// and the body (five qint32 x, y, z, c, t, or one image in its data-stream
// form). QtNetworkClient feeds it the socket; tests and the fuzz target feed
// it a QBuffer.
//
// Every size the peer sends is a frame: it is checked against a cap, the
// whole frame must be buffered before it is taken, and its field is parsed
// from the frame alone, so a lying size or string length can neither make
// it allocate more than the cap nor read into the next message. Any
// violation is an Error; the caller drops the connection and calls reset().
// Cost: one copy of each frame; decoding an image is the bulk of the work.
#include <QImage>
#include <QString>
#include <QtGlobal>
#include <cstdio>

class QIODevice;

class ImageServerReader
{
public:
    // Frame caps. A header string is 22 bytes and a metadata body 20; the
    // largest image a slice can hold decodes to at most Qt's image-reader
    // allocation limit (128 MiB), which no sane PNG exceeds in bytes.
    static constexpr qint32 maxHeaderBytes = 256;
    static constexpr qint32 maxMetaBytes = 256;
    static constexpr qint32 maxImageBytes = 192 << 20;
    // What the socket may hold: one whole message of the largest kind.
    static constexpr qint64 readBufferBytes = qint64(maxImageBytes) + maxHeaderBytes + 16;

    explicit ImageServerReader(std::FILE* console = stdout);

    enum class Step {
        Idle,  // between messages and no size buffered: nothing to do until data arrive
        Wait,  // inside a message: more bytes are needed
        Meta,  // a metadata message: volumeX ... timePoints hold it, count is 0
        Image, // an image message: image and slice hold it (see stores, completes)
        Error, // a protocol violation, described in error; the stream is lost
    };

    // A new delivery of data (readyRead): each stage prints its opening text again.
    void begin() { printedStage = 0; }
    // Reads what it can of the current message from in and says what happened.
    Step step(QIODevice& in);
    // Back to the state after construction (no metadata, nothing read).
    void reset();

    // The image just read goes to slice `slice` of the announced volume.
    bool stores() const { return volumeZ > 0 && slice < volumeZ; }
    // The transfer is complete (again, for every image past the last slice).
    bool completes() const { return volumeZ > 0 && count >= volumeZ; }

    // Receive state; sizes are 0 while not yet read.
    int headerRead = 0;
    QString header;
    qint32 headerSize = 0, metaSize = 0, imageSize = 0;
    int count = 0; // images since the last metadata message
    int volumeX = 0, volumeY = 0, volumeZ = 0, channels = 0, timePoints = 0;
    QImage image;  // the last image read
    int slice = 0; // its place: the value of count before it was read
    QString error; // what the last Error was

    // Where the console texts go; null prints nothing.
    std::FILE* console;

private:
    enum Stage { NONE, HEADER, BODY };
    Step fail(const QString& why);
    void print(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    void finishMessage();
    int printedStage = NONE;
};
