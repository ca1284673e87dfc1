#pragma once

#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

// A named pipe in place of a file, for the readers that must never open one: an open for reading
// waits there until some writer comes. So that a reader that does open it ends (it reads an empty
// file) and its test fails instead of hanging, the pipe is opened for writing and closed again,
// over and over, from `releaseAfterMs` on until the pipe is dropped; released() tells whether that
// ever found a reader. The pipe is removed when it is dropped.
class NamedPipe
{
public:
    explicit NamedPipe(const QString& localPath, int releaseAfterMs = 5000);
    ~NamedPipe();
    NamedPipe(const NamedPipe&) = delete;
    NamedPipe& operator=(const NamedPipe&) = delete;

    // The pipe is there.
    bool made() const { return m_made; }
    // A reader had to be let go.
    bool released() const { return m_released; }

private:
    void release();

    QString m_path;
    bool m_made = false;
    std::atomic<bool> m_released{false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_dropped = false;
    std::thread m_releaser;
};
