#pragma once

#include "host/protocol.h"

#include <QProcessEnvironment>
#include <QString>

// The answer to the plug-in's proxy request: kind (0 none, 1 HTTP proxy,
// 3 SOCKS5), host, port, user and password.
class ProxyConfig
{
public:
    enum Kind { None = 0, Http = 1, Socks5 = 3 };

    // "http://user:pass@host:port", "socks5://host:port" or a bare "host:port".
    // An address that cannot be used gives kind None and ok false.
    static ProxyConfig fromUrl(const QString &address, bool *ok = nullptr);
    // https_proxy, http_proxy, all_proxy (either case), in that order; none set gives kind None.
    static ProxyConfig fromEnvironment(const QProcessEnvironment &environment);

    Kind kind() const { return m_kind; }
    QString host() const { return m_host; }
    quint16 port() const { return m_port; }
    QString user() const { return m_user; }
    QString password() const { return m_password; }

    Protocol answer() const;

private:
    Kind m_kind = None;
    QString m_host;
    quint16 m_port = 0;
    QString m_user;
    QString m_password;
};
