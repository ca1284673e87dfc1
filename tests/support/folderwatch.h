#pragma once

#include <QString>
#include <QStringList>

// Watches a folder (inotify) for what is made, written, renamed, removed or changed in it: a file
// opened only to be read is no change.
class FolderWatch
{
public:
    explicit FolderWatch(const QString& folder);
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    bool watching() const { return m_watch >= 0; }
    // What happened since the last call, one "<event> <name>" each ("made .x", "written x",
    // "moved in x", "moved out x", "removed x", "changed x").
    QStringList changes();
    // The names of the files made since the last call.
    QStringList made();

private:
    int m_fd = -1;
    int m_watch = -1;
};
