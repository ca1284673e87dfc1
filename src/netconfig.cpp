/*
 * Reads where the console reaches each controller from the settings file: a host under
 * "Network/<name>Host" and two ports under "<name>TcpPort" and "<name>UdpPort", each controller
 * with its own default ports and the host falling back to 127.0.0.1.
 */
#include "netconfig.h"

#include "settingsfile.h"

namespace NetConfig {

namespace {

int portValue(const SettingsFile::Settings& settings, const QString& key, int fallback)
{
    bool ok = false;
    const int port = settings.value(key, fallback).toInt(&ok);
    // A value that is no number or lies outside 1..65535, such as 0 or 70000, gives the default
    // port.
    return (ok && port > 0 && port <= 65535) ? port : fallback;
}

ControllerAddress read(const char* name, int tcpPort, int udpPort)
{
    auto settings = SettingsFile::open();
    const QString prefix = QStringLiteral("Network/") + QLatin1String(name);
    ControllerAddress address;
    address.host = settings->value(prefix + QStringLiteral("Host"), QStringLiteral("127.0.0.1"))
                       .toString()
                       .trimmed();
    if (address.host.isEmpty())
        address.host = QStringLiteral("127.0.0.1");
    address.tcpPort = portValue(*settings, prefix + QStringLiteral("TcpPort"), tcpPort);
    address.udpPort = portValue(*settings, prefix + QStringLiteral("UdpPort"), udpPort);
    return address;
}

}  // namespace

ControllerAddress drive() { return read("Drive", 5190, 5191); }
ControllerAddress kvs() { return read("Kvs", 5196, 5197); }
ControllerAddress kvk() { return read("Kvk", 5198, 5199); }

}  // namespace NetConfig
