#pragma once

#include <QProcess>
#include <QString>

#include <memory>

#include <sys/resource.h>

// A disk that takes no more data, for the tests of the console's writers. Two kinds, a row each of
// a test's data table (addRows()):
//  - "file size limit": the process's limit on the size of a file: no file grows past it, and a
//    write beyond it fails as on a full disk. Any user, any file system. It holds for the whole
//    process, other threads included, while the disk is full. Not for what the test prints,
//    though: from the first limit on, its standard output and error and its "-o" log files, where
//    they are regular files, are written through relay processes the limit does not hold for, so
//    that a failure inside the row still has its line there. A signal that ends the test (Ctrl+C,
//    `timeout`) is the test's to report: the relays take none of them, and copy on until it ends.
//  - "full tmpfs": a small tmpfs mounted over the writer's folder and filled to its last byte.
//    Only as root: the mount is made in a mount namespace of the test's own thread, so nothing
//    outside that thread sees it, and it is taken away again when the guard ends. Elsewhere the
//    row is skipped.
//  - "full FAT": a small FAT file system, as on a memory card, which makes no hard links and no
//    symbolic links, mounted over the writer's folder in the same way (through FUSE: the tools
//    "mkfs.vfat" and "fusefat"), and filled like the tmpfs. Only as root where FUSE and the tools
//    are there; elsewhere the row is skipped.
class FullDisk
{
public:
    enum Kind { FileSizeLimit, Tmpfs, Fat };

    // The column "disk" (a Kind) and a row for each kind, named after it with `prefix` before it.
    static void addColumn();
    static void addRows(const QString& prefix = QString());

    // Tmpfs, Fat: mounts an empty file system over `folder` (made when missing); the files the
    // test wants there are put in after it. FileSizeLimit leaves the folder as it is.
    FullDisk(Kind kind, const QString& folder);
    ~FullDisk();
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    // Empty when the disk can be made full here; else why not (the row is then skipped).
    QString unavailable() const { return m_unavailable; }
    // From now on only `room` bytes find room: in any one file (FileSizeLimit), or on the whole
    // tmpfs, in its blocks of 4 KiB (Tmpfs; a file's last block may still hold what fits in it).
    void fill(qint64 room = 0);
    // Room again.
    void free();

    // The file size limit of the process set to `bytes` until free(): a file is written up to
    // there and no further.
    void limitFileSize(qint64 bytes);

private:
    Kind m_kind;
    QString m_folder;
    QString m_unavailable;
    bool m_mounted = false;
    std::unique_ptr<QProcess> m_fatDaemon;
    bool m_limited = false;
    rlimit m_limit{};
    void (*m_xfszHandler)(int) = nullptr;
};
