#include "client/commandline.h"
#include "client/proxyconfig.h"

#include <QTest>

class tst_CommandLine : public QObject
{
    Q_OBJECT
private slots:
    void acceptsEveryFlag();
    void refusesBadInput_data();
    void refusesBadInput();
    void help();
    void proxy_data();
    void proxy();
};

void tst_CommandLine::acceptsEveryFlag()
{
    CommandLine line;
    const QStringList args = {QStringLiteral("pellix"), QStringLiteral("--home"),
        QStringLiteral("/tmp/h"), QStringLiteral("--user"), QStringLiteral("4711"),
        QStringLiteral("--server=/tmp/s.sqlite"), QStringLiteral("--catalogue"),
        QStringLiteral("c.json"), QStringLiteral("--brand"), QStringLiteral("acme"),
        QStringLiteral("--proxy"), QStringLiteral("socks5://p:1080"), QStringLiteral("--offline"),
        QStringLiteral("--message-log"), QStringLiteral("log.jsonl"), QStringLiteral("--lang"),
        QStringLiteral("de"), QStringLiteral("--subscribe"),
        QStringLiteral("http://127.0.0.1:8080/a.xml"), QStringLiteral("--subscribe"),
        QStringLiteral("https://example.org/b"), QStringLiteral("--update"),
        QStringLiteral("--quit-after-sync")};
    QCOMPARE(line.parse(args), CommandLine::Run);
    const ClientOptions &o = line.options();
    QCOMPARE(o.home, QStringLiteral("/tmp/h"));
    QCOMPARE(o.user, 4711u);
    QCOMPARE(o.serverFile, QStringLiteral("/tmp/s.sqlite"));
    QCOMPARE(o.catalogueFile, QStringLiteral("c.json"));
    QCOMPARE(o.brand, QStringLiteral("acme"));
    QCOMPARE(o.proxy, QStringLiteral("socks5://p:1080"));
    QVERIFY(o.offline && o.update && o.quitAfterSync);
    QCOMPARE(o.messageLog, QStringLiteral("log.jsonl"));
    QCOMPARE(o.language, QStringLiteral("de"));
    QCOMPARE(o.subscribe.size(), 2);

    QCOMPARE(
        line.parse({QStringLiteral("pellix"), QStringLiteral("--open"), QStringLiteral("wizard")}),
        CommandLine::Run);
    QCOMPARE(line.options().open, QStringLiteral("wizard"));
    QCOMPARE(line.options().user, 1u);
    QCOMPARE(line.options().brand, QStringLiteral("pellix"));
}

void tst_CommandLine::refusesBadInput_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("mentions");
    QTest::newRow("unknown flag") << QStringList{QStringLiteral("--colour")}
                                  << QStringLiteral("colour");
    QTest::newRow("positional") << QStringList{QStringLiteral("feed.xml")}
                                << QStringLiteral("feed.xml");
    QTest::newRow("user not a number")
        << QStringList{QStringLiteral("--user"), QStringLiteral("abc")} << QStringLiteral("abc");
    QTest::newRow("user zero") << QStringList{QStringLiteral("--user"), QStringLiteral("0")}
                               << QStringLiteral("--user");
    QTest::newRow("user negative")
        << QStringList{QStringLiteral("--user=-3")} << QStringLiteral("-3");
    QTest::newRow("user too big") << QStringList{QStringLiteral("--user"),
        QStringLiteral("4294967296")}
                                  << QStringLiteral("4294967296");
    QTest::newRow("user twice") << QStringList{QStringLiteral("--user=1"),
        QStringLiteral("--user=2")}
                                << QStringLiteral("--user");
    QTest::newRow("missing value")
        << QStringList{QStringLiteral("--home")} << QStringLiteral("home");
    QTest::newRow("empty value") << QStringList{QStringLiteral("--brand=")}
                                 << QStringLiteral("--brand");
    QTest::newRow("language") << QStringList{QStringLiteral("--lang"), QStringLiteral("fr")}
                              << QStringLiteral("fr");
    QTest::newRow("open") << QStringList{QStringLiteral("--open"), QStringLiteral("mail")}
                          << QStringLiteral("mail");
    QTest::newRow("proxy scheme") << QStringList{QStringLiteral("--proxy"),
        QStringLiteral("ftp://p:21")}
                                  << QStringLiteral("ftp://p:21");
    QTest::newRow("subscribe not a web address") << QStringList{QStringLiteral("--subscribe"),
        QStringLiteral("file:///etc/passwd")} << QStringLiteral("file:///etc/passwd");
    QTest::newRow("subscribe without host") << QStringList{QStringLiteral("--subscribe"),
        QStringLiteral("http://")} << QStringLiteral("http://");
    QTest::newRow("open while headless") << QStringList{QStringLiteral("--update"),
        QStringLiteral("--open=viewer")} << QStringLiteral("--update");
}

void tst_CommandLine::refusesBadInput()
{
    QFETCH(QStringList, args);
    QFETCH(QString, mentions);
    CommandLine line;
    args.prepend(QStringLiteral("pellix"));
    QCOMPARE(line.parse(args), CommandLine::Error);
    QVERIFY2(line.errorText().contains(mentions), qPrintable(line.errorText()));
}

void tst_CommandLine::help()
{
    CommandLine line;
    QCOMPARE(line.parse({QStringLiteral("pellix"), QStringLiteral("--help")}), CommandLine::Help);
    for (const char *flag :
        {"--home", "--user", "--server", "--catalogue", "--brand", "--proxy", "--offline",
            "--message-log", "--lang", "--open", "--subscribe", "--update", "--quit-after-sync"})
        QVERIFY2(line.helpText().contains(QLatin1String(flag)), flag);
}

void tst_CommandLine::proxy_data()
{
    QTest::addColumn<QString>("given"); // "--proxy" value, or "env NAME=VALUE"
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("user");
    QTest::newRow("none") << QString() << 0 << QString() << 0 << QString();
    QTest::newRow("http with user") << QStringLiteral("http://me:secret@proxy.lan:3128") << 1
                                    << QStringLiteral("proxy.lan") << 3128 << QStringLiteral("me");
    QTest::newRow("bare host") << QStringLiteral("proxy.lan:8080") << 1
                               << QStringLiteral("proxy.lan") << 8080 << QString();
    QTest::newRow("socks") << QStringLiteral("socks5h://10.0.0.1") << 3
                           << QStringLiteral("10.0.0.1") << 1080 << QString();
    QTest::newRow("env https first")
        << QStringLiteral("env https_proxy=http://s:1|http_proxy=http://h:2") << 1
        << QStringLiteral("s") << 1 << QString();
    QTest::newRow("env upper case") << QStringLiteral("env HTTP_PROXY=http://h:2") << 1
                                    << QStringLiteral("h") << 2 << QString();
    QTest::newRow("env all_proxy") << QStringLiteral("env all_proxy=socks5://a:9") << 3
                                   << QStringLiteral("a") << 9 << QString();
    QTest::newRow("env unusable skipped")
        << QStringLiteral("env https_proxy=ftp://x|http_proxy=http://h:2") << 1
        << QStringLiteral("h") << 2 << QString();
}

void tst_CommandLine::proxy()
{
    QFETCH(QString, given);
    QFETCH(int, kind);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, user);
    ProxyConfig config;
    if (given.startsWith(QLatin1String("env "))) {
        QProcessEnvironment env;
        for (const QString &pair : given.mid(4).split(QLatin1Char('|')))
            env.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
        config = ProxyConfig::fromEnvironment(env);
    } else if (given.isEmpty()) {
        config = ProxyConfig::fromEnvironment(QProcessEnvironment());
    } else {
        bool ok = false;
        config = ProxyConfig::fromUrl(given, &ok);
        QVERIFY(ok);
    }
    // The answer is read by position: kind, host, port, user, password.
    const QList<ProtocolArg> args = config.answer().args();
    QCOMPARE(args.size(), 5);
    QCOMPARE(args.at(0).variant().toInt(), kind);
    QCOMPARE(args.at(1).variant().toString(), host);
    QCOMPARE(args.at(2).variant().toInt(), port);
    QCOMPARE(args.at(3).variant().toString(), user);
}

QTEST_GUILESS_MAIN(tst_CommandLine)
#include "tst_clientcommandline.moc"
