#include "client/commandline.h"
#include "client/proxyconfig.h"

#include <QTest>

static QStringList words(const QString &line)
{
    return line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

class tst_CommandLine : public QObject
{
    Q_OBJECT
private slots:
    void acceptsEveryFlag();
    void refusesBadInput_data();
    void refusesBadInput();
    void proxy_data();
    void proxy();
};

void tst_CommandLine::acceptsEveryFlag()
{
    CommandLine line;
    QCOMPARE(line.parse(words(QStringLiteral(
                 "pellix --home /tmp/h --user 4711 --server=/tmp/s.sqlite --catalogue c.json "
                 "--brand acme --proxy socks5://p:1080 --offline --message-log log.jsonl --lang de "
                 "--subscribe http://127.0.0.1:8080/a.xml --subscribe https://example.org/b "
                 "--update --quit-after-sync"))),
        CommandLine::Run);
    const ClientOptions &o = line.options();
    QCOMPARE((QStringList{o.home, QString::number(o.user), o.serverFile, o.catalogueFile, o.brand,
                 o.proxy, o.messageLog, o.language, o.subscribe.join(QLatin1Char(','))}),
        words(QStringLiteral("/tmp/h 4711 /tmp/s.sqlite c.json acme socks5://p:1080 log.jsonl de "
                             "http://127.0.0.1:8080/a.xml,https://example.org/b")));
    QVERIFY(o.offline && o.update && o.quitAfterSync);

    QCOMPARE(line.parse(words(QStringLiteral("pellix --open wizard"))), CommandLine::Run);
    QCOMPARE(line.options().open, QStringLiteral("wizard"));
    QCOMPARE(line.options().user, 1u);
    QCOMPARE(line.options().brand, QStringLiteral("pellix"));

    QCOMPARE(line.parse(words(QStringLiteral(
                 "pellix --copy-store s.sqlite postgresql://news@127.0.0.1:5433/news"))),
        CommandLine::Run);
    QCOMPARE(line.options().copyStore,
        words(QStringLiteral("s.sqlite postgresql://news@127.0.0.1:5433/news")));

    QCOMPARE(line.parse(words(QStringLiteral("pellix --help"))), CommandLine::Help);
    for (const char *flag : {"--home", "--user", "--server", "--catalogue", "--brand", "--proxy",
             "--offline", "--message-log", "--lang", "--open", "--subscribe", "--update",
             "--quit-after-sync", "--copy-store"})
        QVERIFY2(line.helpText().contains(QLatin1String(flag)), flag);
}

void tst_CommandLine::refusesBadInput_data()
{
    QTest::addColumn<QString>("args");
    QTest::addColumn<QString>("mentions");
    const char *rows[][3] = {{"unknown flag", "--colour", "colour"},
        {"positional", "feed.xml", "feed.xml"}, {"user not a number", "--user abc", "abc"},
        {"user zero", "--user 0", "--user"}, {"user negative", "--user=-3", "-3"},
        {"user too big", "--user 4294967296", "4294967296"},
        {"user twice", "--user=1 --user=2", "--user"}, {"missing value", "--home", "home"},
        {"empty value", "--brand=", "--brand"}, {"language", "--lang fr", "fr"},
        {"open", "--open mail", "mail"}, {"proxy scheme", "--proxy ftp://p:21", "ftp://p:21"},
        {"subscribe not a web address", "--subscribe file:///etc/passwd", "file:///etc/passwd"},
        {"subscribe without host", "--subscribe http://", "http://"},
        {"open while headless", "--update --open=viewer", "--update"},
        {"discover not a web address", "--discover ftp://example.test/", "ftp://example.test/"},
        {"discover without a value", "--discover=", "--discover"},
        {"discover while updating", "--discover example.test --update", "--discover"},

        {"copy without target", "--copy-store a.sqlite", "--copy-store"},
        {"copy of three", "--copy-store a b c", "--copy-store"}};
    for (const auto &row : rows)
        QTest::newRow(row[0]) << QString::fromLatin1(row[1]) << QString::fromLatin1(row[2]);
}

void tst_CommandLine::refusesBadInput()
{
    QFETCH(QString, args);
    QFETCH(QString, mentions);
    CommandLine line;
    QCOMPARE(line.parse(QStringList{QStringLiteral("pellix")} + words(args)), CommandLine::Error);
    QVERIFY2(line.errorText().contains(mentions), qPrintable(line.errorText()));
}

void tst_CommandLine::proxy_data()
{
    // "--proxy" value, or "env NAME=VALUE|..."; expected "kind|host|port|user".
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("expected");
    const char *rows[][3] = {{"none", "", "0||0|"},
        {"http with user", "http://me:secret@proxy.lan:3128", "1|proxy.lan|3128|me"},
        {"bare host", "proxy.lan:8080", "1|proxy.lan|8080|"},
        {"socks", "socks5h://10.0.0.1", "3|10.0.0.1|1080|"},
        {"env https first", "env https_proxy=http://s:1|http_proxy=http://h:2", "1|s|1|"},
        {"env upper case", "env HTTP_PROXY=http://h:2", "1|h|2|"},
        {"env all_proxy", "env all_proxy=socks5://a:9", "3|a|9|"},
        {"env unusable skipped", "env https_proxy=ftp://x|http_proxy=http://h:2", "1|h|2|"}};
    for (const auto &row : rows)
        QTest::newRow(row[0]) << QString::fromLatin1(row[1]) << QString::fromLatin1(row[2]);
}

void tst_CommandLine::proxy()
{
    QFETCH(QString, given);
    QFETCH(QString, expected);
    ProxyConfig config;
    if (given.isEmpty() || given.startsWith(QLatin1String("env "))) {
        QProcessEnvironment env;
        for (const QString &pair : given.mid(4).split(QLatin1Char('|'), Qt::SkipEmptyParts))
            env.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
        config = ProxyConfig::fromEnvironment(env);
    } else {
        bool ok = false;
        config = ProxyConfig::fromUrl(given, &ok);
        QVERIFY(ok);
    }
    // Read by position: kind, host, port, user, password.
    const QList<ProtocolArg> args = config.answer().args();
    QCOMPARE(args.size(), 5);
    QStringList got;
    for (int i = 0; i < 4; ++i)
        got.append(args.at(i).variant().toString());
    QCOMPARE(got.join(QLatin1Char('|')), expected);
}

QTEST_GUILESS_MAIN(tst_CommandLine)
#include "tst_clientcommandline.moc"
