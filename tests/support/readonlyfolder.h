#pragma once

#include <QString>

// While it lives, the calling thread meets the permissions of files and folders as an ordinary
// user does: a test running as root loses, on that thread only, its power to override them.
// Other threads (a simulator, the links) are not affected.
class PermissionsHold
{
public:
    // `ownsNothing`: the thread also loses root's power over files of other owners (to give a file
    // another owner, to act on a file as its owner), as a user who owns none of them.
    explicit PermissionsHold(bool ownsNothing = false);
    ~PermissionsHold();
    PermissionsHold(const PermissionsHold&) = delete;
    PermissionsHold& operator=(const PermissionsHold&) = delete;

private:
    bool m_capsDropped = false;
    unsigned m_effective[2] = {0, 0};
};

// While it lives, the calling thread runs as the user `uid` and group `gid` (its real and effective
// ids), as a console started by that user would: also a check that asks for the real user's access
// meets the permissions. Only for a test running as root; holds() tells whether it does. Other
// threads are not affected.
class AsUser
{
public:
    AsUser(unsigned uid, unsigned gid);
    ~AsUser();
    AsUser(const AsUser&) = delete;
    AsUser& operator=(const AsUser&) = delete;

    bool holds() const { return m_holds; }

private:
    bool m_holds = false;
};

// A folder in which files cannot be created or renamed while the files already in it stay
// writable, as a folder shared with a controller may be. The folder is made read-only; a test
// running as root also loses, on the calling thread only, its power to override permissions, so
// that the console code that thread runs meets the folder as an ordinary user would. Both are
// undone when the guard ends. Other threads (a simulator, the links) are not affected.
class ReadOnlyFolder
{
public:
    // `localPath`: the folder as this computer reaches it (FixedPaths::local).
    explicit ReadOnlyFolder(const QString& localPath);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    // A new file really cannot be created in the folder now.
    bool holds() const;

private:
    QString m_path;
    unsigned m_mode = 0;
    PermissionsHold m_permissions;
};
