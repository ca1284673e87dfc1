#include "readonlyfolder.h"

#include <QFile>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The capabilities that let root write where the permissions say no.
constexpr unsigned kOverride = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
// Those that let root act on a file it does not own.
constexpr unsigned kOwnership = (1u << CAP_CHOWN) | (1u << CAP_FOWNER);

// Capabilities are kept per thread; pid 0 is the calling thread.
bool readCaps(__user_cap_data_struct (&data)[2])
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capget, &header, data) == 0;
}

bool writeCaps(__user_cap_data_struct (&data)[2])
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capset, &header, data) == 0;
}

}  // namespace

PermissionsHold::PermissionsHold(bool ownsNothing)
{
    const unsigned dropped = kOverride | (ownsNothing ? kOwnership : 0u);
    __user_cap_data_struct caps[2]{};
    if (readCaps(caps) && (caps[0].effective & dropped)) {
        m_effective[0] = caps[0].effective;
        m_effective[1] = caps[1].effective;
        caps[0].effective &= ~dropped;
        m_capsDropped = writeCaps(caps);
    }
}

PermissionsHold::~PermissionsHold()
{
    if (!m_capsDropped)
        return;
    __user_cap_data_struct caps[2]{};
    if (readCaps(caps)) {
        caps[0].effective = m_effective[0];
        caps[1].effective = m_effective[1];
        writeCaps(caps);
    }
}

// The calls of the C library would change the ids of every thread: the system calls change the
// calling thread's only. The saved id stays root's, so that the thread may become root again.
AsUser::AsUser(unsigned uid, unsigned gid)
{
    m_holds = ::geteuid() == 0 && syscall(SYS_setresgid, gid, gid, 0) == 0 && syscall(SYS_setresuid, uid, uid, 0) == 0;
}

AsUser::~AsUser()
{
    syscall(SYS_setresuid, 0, 0, 0);
    syscall(SYS_setresgid, 0, 0, 0);
}

ReadOnlyFolder::ReadOnlyFolder(const QString& localPath) : m_path(localPath)
{
    struct stat info {};
    const QByteArray path = QFile::encodeName(m_path);
    if (::stat(path.constData(), &info) == 0) {
        m_mode = info.st_mode & 07777;
        ::chmod(path.constData(), 0555);
    }
}

ReadOnlyFolder::~ReadOnlyFolder()
{
    if (m_mode)
        ::chmod(QFile::encodeName(m_path).constData(), m_mode);
}

bool ReadOnlyFolder::holds() const
{
    QFile probe(m_path + QStringLiteral("/.probe"));
    if (probe.open(QIODevice::WriteOnly)) {
        probe.remove();
        return false;
    }
    return true;
}
