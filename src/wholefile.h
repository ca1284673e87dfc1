#pragma once

#include <QByteArray>
#include <QString>

#include <sys/stat.h>

// How writeWholeFile puts the new bytes in place of the file.
enum class Replace {
    // Written beside the file and renamed over it once every byte is on the disk: a reader never
    // sees a half-written file, and a failed write (a full disk, a crash) leaves the previous file
    // whole.
    Beside,
    // Beside where the folder takes a new file; in a folder that does not (one shared with the
    // controller, where the console may rewrite files but not create them), in place.
    BesideWherePossible,
    // Rewritten in place: the file another program opens by its name (the controller's run files).
    // A failed write leaves it cut, and says so.
    InPlace,
};

// Replaces the file at `localPath` (a path on this computer) by `bytes`. The result is checked
// down to the disk: a disk that takes no more data fails the write, it does not leave an empty or
// cut file in the place of the old one. A file reached through symbolic links is the one the
// kernel reaches (linkedFile()); it is replaced there, and the links stay. A replaced file keeps
// its mode, and its owner and group where the process may give them; one the process may not
// write is not replaced, nor is anything but a regular file (a named pipe, a device node, a
// folder): no write waits for a reader, and no node is replaced by a file. False when the file
// could not be written whole.
bool writeWholeFile(const QString& localPath, const QByteArray& bytes, Replace how = Replace::Beside);

// Writes a copy of the regular file `from` to `to` as writeWholeFile() replaces a file: whole, or
// not at all. The copy has the mode of `from`, and its owner and group where the process may give
// them (a copy of the users file is no more readable than the file). False when `from` could not be
// read or the copy could not be written whole.
bool copyWholeFile(const QString& from, const QString& to);

// The file that `localPath` names, as the kernel finds it: a symbolic link on the way is read
// relative to the real folder it lies in (so "bin/../x", where "bin" is a link, is not "x"), and
// the result has no link in it. Where no file is there, the name it would be made under. Empty
// when the way cannot be followed (a folder that is missing or cannot be searched, a loop of
// links, more links on the whole way than the kernel follows); `error` then tells why (errno).
QString linkedFile(const QString& localPath, int* error = nullptr);

// True for the name of a new file that writeWholeFile() or copyWholeFile() writes beside a file and
// renames over it: ".<file's name>.poKAVRO-<process id>-<number>". No other program names a file
// so.
bool isUnfinishedCopy(const QString& fileName);

// Removes `path`, such a new file (isUnfinishedCopy()), where its writer has surely ended before
// its rename: the writer holds a lock on it from its making to its rename, in whatever process (or
// process id namespace) it runs. Only a regular file of the process's own user is removed; one a
// write still holds, another user's, or one on a file system that keeps no locks stays. (A folder
// shared over the network whose locks each computer keeps to itself cannot tell a write on another
// computer.) True when it was removed.
bool removeDeadCopy(const QString& path);

// What readWholeFile() found.
struct FileRead {
    enum Result {
        Read,        // `bytes` holds the file (its first `maxBytes` bytes, where it is longer)
        Missing,     // there is no file of that name (nor a folder on the way to it: none, or a
                     // file in its place)
        NotRegular,  // the name is a folder, a named pipe, a device or a socket: it is not opened
        Failed,      // it could not be reached or read (no permission, a read error)
    };
    Result result = Failed;
    QByteArray bytes;
    qint64 size = 0;  // the file's size when it was read
    struct stat status {};  // the file's owner, mode ... when it was read
    int error = 0;    // errno of what failed
};

// Reads the regular file at `localPath` whole, or its first `maxBytes` bytes. Anything else under
// the name is never read: a named pipe would hold the open until a writer comes, a device may never
// end.
FileRead readWholeFile(const QString& localPath, qint64 maxBytes = -1);

// As copyWholeFile(), of a file already read whole (readWholeFile() without a bound): a copy of
// its bytes with its mode, owner and group as they were read. False when it was not read or the
// copy could not be written whole.
bool copyWholeFile(const FileRead& from, const QString& to);

// Makes the folder that `localPath` lies in, and the folders above it, where they are missing (an
// installation without the console's own folders yet). False when it is not there afterwards.
bool makeFolderOf(const QString& localPath);

// The name of a further copy kept beside a file, never one that is there already: `base`, then
// `base` + ".2", ".3" ... up to ".99"; empty when all of them are taken.
QString freeCopyName(const QString& base);

// The last name that freeCopyName() tries: `base` + ".99".
QString lastCopyName(const QString& base);
