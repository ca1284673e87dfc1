#pragma once

#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

// A named pipe in place of a file, for the readers and writers that must never open one: an open
// for reading waits there until some writer comes, an open for writing until some reader does. So
// that code that does open it ends and its test fails instead of hanging, the pipe's other end is
// opened from `releaseAfterMs` on until the pipe is dropped: for a reader (`Waits::Reader`) it is
// opened for writing and closed again, over and over (the reader reads an empty file); for a
// writer (`Waits::Writer`) it is held open for reading, and what comes is read and thrown away.
// released() tells whether that ever let anyone go: code that opens the pipe blocking is caught by
// it, one that never waits is not. The pipe is removed when it is dropped.
class NamedPipe
{
public:
    enum class Waits { Reader, Writer };

    explicit NamedPipe(const QString& localPath, int releaseAfterMs = 5000, Waits waits = Waits::Reader);
    ~NamedPipe();
    NamedPipe(const NamedPipe&) = delete;
    NamedPipe& operator=(const NamedPipe&) = delete;

    // The pipe is there.
    bool made() const { return m_made; }
    // A reader had to be let go, or a writer came (its bytes, or its open and close).
    bool released();

private:
    void release();
    void drain();

    QString m_path;
    Waits m_waits;
    bool m_made = false;
    int m_readEnd = -1;  // Waits::Writer, once released
    std::atomic<bool> m_released{false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_dropped = false;
    std::thread m_releaser;
};
