#include "namedpipe.h"

#include <QFile>

#include <chrono>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

NamedPipe::NamedPipe(const QString& localPath, int releaseAfterMs, Waits waits) : m_path(localPath), m_waits(waits)
{
    QFile::remove(m_path);
    m_made = ::mkfifo(QFile::encodeName(m_path).constData(), 0600) == 0;
    if (!m_made)
        return;
    m_releaser = std::thread([this, releaseAfterMs] {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_wake.wait_for(lock, std::chrono::milliseconds(releaseAfterMs), [this] { return m_dropped; }))
            return;
        while (!m_wake.wait_for(lock, std::chrono::milliseconds(20), [this] { return m_dropped; })) {
            if (m_waits == Waits::Reader)
                release();
            else
                drain();
        }
    });
}

NamedPipe::~NamedPipe()
{
    if (m_releaser.joinable()) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_dropped = true;
        }
        m_wake.notify_all();
        m_releaser.join();
    }
    if (!m_made)
        return;
    // A reader caught in its open now ends too; one that comes later finds no pipe. (A writer let
    // go has written all it had while the read end was open.)
    if (m_waits == Waits::Reader)
        release();
    if (m_readEnd >= 0)
        ::close(m_readEnd);
    ::unlink(QFile::encodeName(m_path).constData());
}

void NamedPipe::release()
{
    // Without a reader the open fails at once (ENXIO): nothing waits here.
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        m_released = true;
    }
}

void NamedPipe::drain()
{
    // Held open from now on: a writer's open ends, and its bytes always find a reader.
    if (m_readEnd < 0)
        m_readEnd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (m_readEnd < 0)
        return;
    // A writer that came since the read end was opened, and went again without a byte, leaves it
    // hung up.
    pollfd end{m_readEnd, POLLIN, 0};
    if (::poll(&end, 1, 0) > 0 && (end.revents & (POLLIN | POLLHUP)))
        m_released = true;
    char bytes[4096];
    while (::read(m_readEnd, bytes, sizeof bytes) > 0)
        m_released = true;
}

bool NamedPipe::released()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_waits == Waits::Writer && m_readEnd >= 0)
        drain();
    return m_released;
}
