/*
 * Reports changes in one folder through a non-blocking inotify descriptor. The constructor opens
 * the descriptor and watches for the kChanges events, changes() drains every queued event into
 * "<kind> <name>" lines, and made() keeps only the names of files created. Both calls take events
 * off the same queue, so an event one of them returned is not seen by the other.
 */
#include "folderwatch.h"

#include <QFile>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

constexpr uint32_t kChanges = IN_CREATE | IN_CLOSE_WRITE | IN_MODIFY | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_ATTRIB;

// The first bit that matches names the event, so an event carrying several bits is named by the
// earliest test here.
QString kind(uint32_t mask)
{
    if (mask & IN_CREATE)
        return QStringLiteral("made");
    if (mask & (IN_CLOSE_WRITE | IN_MODIFY))
        return QStringLiteral("written");
    if (mask & IN_MOVED_TO)
        return QStringLiteral("moved in");
    if (mask & IN_MOVED_FROM)
        return QStringLiteral("moved out");
    if (mask & IN_DELETE)
        return QStringLiteral("removed");
    return QStringLiteral("changed");
}

}  // namespace

FolderWatch::FolderWatch(const QString& folder) : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    if (m_fd >= 0)
        m_watch = ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), kChanges);
}

FolderWatch::~FolderWatch()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QStringList FolderWatch::changes()
{
    QStringList out;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        // The descriptor is non-blocking, so an empty queue ends the loop, as does a descriptor
        // that never opened.
        const ssize_t length = m_fd < 0 ? -1 : ::read(m_fd, buffer, sizeof buffer);
        if (length <= 0)
            return out;
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            out << kind(event->mask) + QLatin1Char(' ') + QFile::decodeName(event->len ? event->name : "");
            // Each record is its fixed header followed by `len` bytes of name.
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
}

QStringList FolderWatch::made()
{
    QStringList names;
    for (const QString& change : changes()) {
        if (change.startsWith(QLatin1String("made ")))
            names << change.mid(5);
    }
    return names;
}
