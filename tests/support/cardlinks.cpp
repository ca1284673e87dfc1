/*
 * Builds under `base` the link layout that linkedFile() has to resolve: home/oper/bin links to
 * card/bin, and each name linked there points to card/<name>. installed() therefore reaches
 * onCard() through two links, while misread() is where a lexical "bin/../name" would land.
 */
#include "cardlinks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace {

QString linkText(const QString& path)
{
    // readlink writes no terminating null, so only `length` bytes are taken; an error gives an
    // empty string.
    char text[4096];
    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), text, sizeof text);
    return length < 0 ? QString() : QFile::decodeName(QByteArray(text, int(length)));
}

}  // namespace

CardLinks::CardLinks(const QString& base) : m_base(base)
{
    // True only when both folders are there and the link was made now; symlink fails if the name
    // already exists.
    m_made = QDir().mkpath(base + QStringLiteral("/card/bin")) && QDir().mkpath(base + QStringLiteral("/home/oper"))
        && ::symlink("../../card/bin", QFile::encodeName(base + QStringLiteral("/home/oper/bin")).constData()) == 0;
}

bool CardLinks::link(const QString& name) const
{
    return ::symlink(QFile::encodeName(QStringLiteral("../") + name).constData(),
                     QFile::encodeName(m_base + QStringLiteral("/card/bin/") + name).constData())
        == 0;
}

QString CardLinks::installed(const QString& name) const { return m_base + QStringLiteral("/home/oper/bin/") + name; }

QString CardLinks::onCard(const QString& name) const { return m_base + QStringLiteral("/card/") + name; }

QString CardLinks::misread(const QString& name) const { return m_base + QStringLiteral("/home/oper/") + name; }

bool CardLinks::stand(const QString& name) const
{
    // True while both links still hold the text they were made with.
    return linkText(m_base + QStringLiteral("/home/oper/bin")) == QLatin1String("../../card/bin")
        && linkText(m_base + QStringLiteral("/card/bin/") + name) == QStringLiteral("../") + name;
}
