#pragma once
// A scripted image server on 127.0.0.1 for the client's tests and
// benchmark: it listens on a free port, accepts one connection and, on its
// own thread, writes the given segments in order, each after its delay, with
// Nagle's algorithm off so that segments leave as they are written. Plain
// POSIX sockets: it needs no event loop while the client blocks in its own.
#include <QByteArray>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

class LoopbackServer
{
public:
    struct Segment
    {
        QByteArray bytes;
        int delayMs = 0; // before this segment is written
    };

    LoopbackServer()
    {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        if (::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(listener, 4) == 0) {
            socklen_t len = sizeof a;
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
            boundPort = ntohs(a.sin_port);
        }
    }
    ~LoopbackServer()
    {
        finish();
        ::close(listener);
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const { return boundPort; }

    // Accepts the next connection and writes the segments to it; with
    // keepOpen the connection stays open until finish().
    void serve(std::vector<Segment> segments, bool keepOpen = true)
    {
        finish();
        stop = false;
        sent = false;
        worker = std::thread([this, segments = std::move(segments), keepOpen] {
            // Gives up when finish() comes before any client.
            pollfd waiting{listener, POLLIN, 0};
            while (!stop && ::poll(&waiting, 1, 20) == 0) {
            }
            const int peer = stop ? -1 : ::accept(listener, nullptr, nullptr);
            if (peer < 0)
                return;
            int one = 1;
            ::setsockopt(peer, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            for (const Segment& s : segments) {
                if (s.delayMs > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(s.delayMs));
                const char* p = s.bytes.constData();
                qsizetype left = s.bytes.size();
                while (left > 0) {
                    const ssize_t n = ::send(peer, p, size_t(left), MSG_NOSIGNAL);
                    if (n <= 0)
                        break;
                    p += n;
                    left -= n;
                }
                written += s.bytes.size();
            }
            sent = true;
            while (keepOpen && !stop)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            ::close(peer);
        });
    }

    // Ends the connection (once every segment is written) and the thread.
    void finish()
    {
        stop = true;
        if (worker.joinable())
            worker.join();
    }

    std::atomic<bool> sent{false};
    std::atomic<long long> written{0};

private:
    int listener = -1;
    int boundPort = 0;
    std::atomic<bool> stop{false};
    std::thread worker;
};
