#pragma once
// A sequential QIODevice that holds what was fed to it, like a socket holds
// what arrived: stream readers are tested on it piece by piece, without a
// network.
#include <QByteArray>
#include <QIODevice>
#include <cstring>

class FeedDevice : public QIODevice
{
public:
    FeedDevice() { open(QIODevice::ReadOnly); }
    void feed(const QByteArray& bytes)
    {
        pending += bytes;
        emit readyRead();
    }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return pending.size() + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 max) override
    {
        const qint64 n = qMin<qint64>(max, pending.size());
        std::memcpy(data, pending.constData(), size_t(n));
        pending.remove(0, n);
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray pending;
};
