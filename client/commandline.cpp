#include "commandline.h"

#include "wizard/feeddiscovery.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QUrl>

static bool isWebUrl(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

CommandLine::Result CommandLine::parse(const QStringList &arguments)
{
    m_options = ClientOptions();
    m_error.clear();

    QCommandLineParser parser;
    parser.setApplicationDescription(tr("pellix: messenger client with the pellix News reader."));
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(
        {QStringLiteral("h"), QStringLiteral("help")}, tr("Show this help and exit."));
    const QCommandLineOption home(QStringLiteral("home"),
        tr("Keep profiles, settings, pages and the server store in DIR."), QStringLiteral("DIR"));
    const QCommandLineOption user(
        QStringLiteral("user"), tr("Sign in as user number N (default 1)."), QStringLiteral("N"));
    const QCommandLineOption server(QStringLiteral("server"),
        tr("Use FILE, or the PostgreSQL database at "
           "postgresql://USER[:PASSWORD]@HOST[:PORT]/DBNAME, as the server store "
           "(default HOME/server/store.sqlite)."),
        QStringLiteral("FILE|URL"));
    const QCommandLineOption catalogue(QStringLiteral("catalogue"),
        tr("Offer the recommended feeds of FILE instead of the built-in catalogue."),
        QStringLiteral("FILE"));
    const QCommandLineOption brand(QStringLiteral("brand"),
        tr("Answer the mandator request with NAME (default pellix)."), QStringLiteral("NAME"));
    const QCommandLineOption proxy(QStringLiteral("proxy"),
        tr("Fetch feeds through the proxy URL (http://, socks5://); default: the environment's "
           "https_proxy, http_proxy or all_proxy."),
        QStringLiteral("URL"));
    const QCommandLineOption offline(QStringLiteral("offline"),
        tr("Run without a server: server requests fail, the local state "
           "is kept and the catalogue is unavailable."));
    const QCommandLineOption messageLog(QStringLiteral("message-log"),
        tr("Append every message, reply and command as one JSON line to FILE."),
        QStringLiteral("FILE"));
    const QCommandLineOption lang(
        QStringLiteral("lang"), tr("User-interface language: de or en."), QStringLiteral("de|en"));
    const QCommandLineOption open(QStringLiteral("open"),
        tr("Open the news viewer, the subscription wizard or the settings "
           "once the feeds are synchronised."),
        QStringLiteral("viewer|wizard|settings"));
    const QCommandLineOption subscribe(QStringLiteral("subscribe"),
        tr("Subscribe to the feed at URL once the feeds are synchronised; may be repeated."),
        QStringLiteral("URL"));
    const QCommandLineOption update(QStringLiteral("update"),
        tr("Without a window: update every subscribed feed once, print one line per feed "
           "(id, address, changed|unchanged|failed) and exit."));
    const QCommandLineOption discover(QStringLiteral("discover"),
        tr("Without a window: print the feeds found at URL, one line each "
           "(address, type, title), and exit."),
        QStringLiteral("URL"));
    const QCommandLineOption quitAfterSync(QStringLiteral("quit-after-sync"),
        tr("Quit as soon as the feeds and settings have been synchronised."));

    const QCommandLineOption importOpml(QStringLiteral("import-opml"),
        tr("Without a window: subscribe to the feeds of the OPML subscription list FILE "
           "(- for standard input), print a summary and exit; the next update fetches them."),
        QStringLiteral("FILE"));
    const QCommandLineOption exportOpml(QStringLiteral("export-opml"),
        tr("Without a window: write the subscriptions as an OPML list to FILE "
           "(- for standard output) and exit."),
        QStringLiteral("FILE"));
    const QCommandLineOption copyStore(QStringLiteral("copy-store"),
        tr("Copy every user of the server store FROM into the store TO (files or postgresql:// "
           "addresses), all or nothing, and exit. Usage: pellix --copy-store FROM TO"));

    parser.addOptions({help, home, user, server, catalogue, brand, proxy, offline, messageLog, lang,
        open, subscribe, update, discover, quitAfterSync, importOpml, exportOpml, copyStore});
    m_help = parser.helpText();
    // The usage line names the program as users call it, whatever its path.
    const qsizetype usageEnd = m_help.indexOf(QLatin1String(" [options]"));
    if (usageEnd > 0 && m_help.startsWith(QLatin1String("Usage: ")))
        m_help.replace(7, usageEnd - 7, QStringLiteral("pellix"));

    if (!parser.parse(arguments)) {
        m_error = parser.errorText();
        return Error;
    }
    if (parser.isSet(help))
        return Help;
    if (parser.isSet(copyStore)) {
        m_options.copyStore = parser.positionalArguments();
        if (m_options.copyStore.size() != 2) {
            m_error = tr("--copy-store needs two server stores: FROM and TO.");
            return Error;
        }
        return Run;
    }
    if (!parser.positionalArguments().isEmpty()) {
        m_error = tr("Unexpected argument '%1'.").arg(parser.positionalArguments().constFirst());
        return Error;
    }

    auto single = [&](const QCommandLineOption &option, QString *target) {
        const QStringList values = parser.values(option);
        if (values.size() > 1) {
            m_error = tr("--%1 may be given only once.").arg(option.names().constLast());
            return false;
        }
        if (!values.isEmpty()) {
            if (values.constFirst().isEmpty()) {
                m_error = tr("--%1 needs a value.").arg(option.names().constLast());
                return false;
            }
            *target = values.constFirst();
        }
        return true;
    };

    QString userText;
    if (!single(home, &m_options.home) || !single(user, &userText)
        || !single(server, &m_options.serverFile) || !single(catalogue, &m_options.catalogueFile)
        || !single(brand, &m_options.brand) || !single(proxy, &m_options.proxy)
        || !single(messageLog, &m_options.messageLog) || !single(lang, &m_options.language)
        || !single(open, &m_options.open) || !single(discover, &m_options.discover)
        || !single(importOpml, &m_options.importOpml) || !single(exportOpml, &m_options.exportOpml))
        return Error;

    if (!userText.isEmpty()) {
        bool ok = false;
        const qulonglong number = userText.toULongLong(&ok);
        if (!ok || number == 0 || number > 0xffffffffULL) {
            m_error
                = tr("--user needs a user number from 1 to 4294967295, not '%1'.").arg(userText);
            return Error;
        }
        m_options.user = quint32(number);
    }
    if (!m_options.language.isEmpty() && m_options.language != QLatin1String("de")
        && m_options.language != QLatin1String("en")) {
        m_error = tr("--lang must be de or en, not '%1'.").arg(m_options.language);
        return Error;
    }
    if (!m_options.open.isEmpty() && m_options.open != QLatin1String("viewer")
        && m_options.open != QLatin1String("wizard")
        && m_options.open != QLatin1String("settings")) {
        m_error = tr("--open must be viewer, wizard or settings, not '%1'.").arg(m_options.open);
        return Error;
    }
    if (!m_options.proxy.isEmpty()) {
        const QUrl url(m_options.proxy.contains(QLatin1String("://"))
                ? m_options.proxy
                : QStringLiteral("http://") + m_options.proxy);
        const QString scheme = url.scheme().toLower();
        const bool knownScheme = scheme == QLatin1String("http") || scheme == QLatin1String("https")
            || scheme.startsWith(QLatin1String("socks"));
        if (!url.isValid() || url.host().isEmpty() || !knownScheme) {
            m_error = tr("--proxy needs a proxy address such as http://host:3128, not '%1'.")
                          .arg(m_options.proxy);
            return Error;
        }
    }
    for (const QString &address : parser.values(subscribe)) {
        if (!isWebUrl(QUrl(address))) {
            m_error = tr("--subscribe needs an http or https address, not '%1'.").arg(address);
            return Error;
        }
        m_options.subscribe.append(address);
    }
    m_options.offline = parser.isSet(offline);
    m_options.update = parser.isSet(update);
    m_options.quitAfterSync = parser.isSet(quitAfterSync);
    if (parser.isSet(discover)) {
        const QString address = FeedDiscovery::addressFromInput(m_options.discover);
        if (!isWebUrl(QUrl(address))) {
            m_error = tr("--discover needs a web address, not '%1'.").arg(m_options.discover);
            return Error;
        }
        m_options.discover = address;
        if (m_options.update || !m_options.open.isEmpty()) {
            m_error = tr("--discover cannot be combined with --update or --open.");
            return Error;
        }
    }
    if (m_options.update && !m_options.open.isEmpty()) {
        m_error = tr("--open needs a window and cannot be combined with --update.");
        return Error;
    }
    const bool transfer = !m_options.importOpml.isEmpty() || !m_options.exportOpml.isEmpty();
    if (transfer && (m_options.update || !m_options.open.isEmpty())) {
        m_error = tr("--import-opml and --export-opml run without a window and cannot be "
                     "combined with --update or --open.");
        return Error;
    }
    return Run;
}
