#pragma once

#include <QString>

// An installation whose folder "home/oper/bin" (below `base`) is the relative symbolic link
// "../../card/bin" to a memory card's folder, where a kept file is the relative link "../<name>".
// The kernel reaches "card/<name>" through them; the link's text read against the path as written
// ("home/oper/bin/../<name>") gives "home/oper/<name>", a file nothing reads.
class CardLinks
{
public:
    // Makes "card/bin" and the link "home/oper/bin"; false where they cannot be made (a folder
    // "home/oper/bin" already there).
    explicit CardLinks(const QString& base);

    bool made() const { return m_made; }
    // The link "card/bin/<name>" to "../<name>".
    bool link(const QString& name) const;
    // The kept file as the installation names it: "home/oper/bin/<name>".
    QString installed(const QString& name) const;
    // Where the kernel reaches it: "card/<name>".
    QString onCard(const QString& name) const;
    // Where a reading of the links as text leads: "home/oper/<name>".
    QString misread(const QString& name) const;
    // Both links of `name` are there as they were made.
    bool stand(const QString& name) const;

private:
    QString m_base;
    bool m_made = false;
};
