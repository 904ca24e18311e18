#include "client/localprofile.h"
#include "client/protocolfields.h"
#include "client/serverstore.h"
#include "client/sqliteserverstore.h"

#include "plugin/feeddatabase.h"
#include "plugin/protocolreader.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrl>

#include "testpostgres.h"

#include <vector>

// A feed reference or record as the plug-in writes it into its messages.
static Protocol feedMessage(quint16 command, int kind, int id, const QString &title,
    const QString &source = QString(), int state = 3)
{
    Protocol p(41, command);
    if (command == ClientMessage::FeedChanged)
        p.add(ProtocolField::FeedTitle, ProtocolArg::String, title, 1);
    p.add(ProtocolField::FeedKind, ProtocolArg::UInt16, kind);
    if (kind == 1) {
        p.add(ProtocolField::FarmId, ProtocolArg::UInt32, id);
    } else {
        p.add(ProtocolField::OwnFeedId, ProtocolArg::UInt32, id);
        if (command == ClientMessage::FeedSubscribed)
            p.add(ProtocolField::FeedTitle, ProtocolArg::String, title, 1);
        p.add(ProtocolField::FeedSource, ProtocolArg::String, source, 1);
    }
    if (command != ClientMessage::FeedUnsubscribed)
        p.add(ProtocolField::FeedState, ProtocolArg::UInt32, state);
    return p;
}

static Protocol settingMessage(int field, ProtocolArg::Type type, int value)
{
    Protocol p(41, ClientMessage::SettingChanged);
    p.add(ProtocolField::SettingCount, ProtocolArg::UInt16, 1);
    p.add(field, type, value);
    return p;
}

static QByteArray digest(const QString &file)
{
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// The answer read back with the plug-in's strict reader: settings, feeds, folders.
struct ReadAnswer
{
    QMap<int, int> settings;
    QStringList feeds; // "kind:id:title:source:state"
    QStringList folders; // "id:title:kind/id,kind/id"
};

static ReadAnswer readAnswer(const Protocol &answer)
{
    ReadAnswer r;
    ProtocolReader in(answer.args());
    qint64 n = 0, kind = 0, id = 0, value = 0, count = 0;
    quint32 field = 0;
    QString title, source;
    for (in.readInt(&n); n-- > 0 && in.readField(&field, &value);)
        r.settings.insert(int(field), int(value));
    for (in.readInt(&n); n-- > 0 && in.readInt(&kind) && in.readInt(&id) && in.readText(&title)
         && in.readText(&source) && in.readInt(&value);)
        r.feeds.append(
            QStringLiteral("%1:%2:%3:%4:%5").arg(kind).arg(id).arg(title, source).arg(value));
    for (in.readInt(&n); n-- > 0 && in.readInt(&id) && in.readText(&title) && in.readInt(&count);) {
        QStringList refs;
        while (count-- > 0 && in.readInt(&kind) && in.readInt(&value))
            refs.append(QStringLiteral("%1/%2").arg(kind).arg(value));
        r.folders.append(
            QStringLiteral("%1:%2:%3").arg(id).arg(title, refs.join(QLatin1Char(','))));
    }
    if (in.failed() || !in.atEnd())
        r.folders.append(QStringLiteral("unreadable at %1").arg(in.position()));
    return r;
}

static ReadAnswer answerFor(const ServerStore &store, quint32 user)
{
    return readAnswer(ServerStore::answer(store.record(user)));
}

// Every case runs against each back end: a SQLite file, and a database of a
// PostgreSQL server the test starts on 127.0.0.1.
static const char *const Backends[] = {"sqlite", "postgresql"};

class tst_ServerStore : public QObject
{
    Q_OBJECT
private slots:
    void newUserAndMessagesChangeTheRecord_data();
    void newUserAndMessagesChangeTheRecord();
    void truncatedMessagesChangeNothing_data();
    void truncatedMessagesChangeNothing();
    void foreignStoresAreRefusedUntouched_data();
    void foreignStoresAreRefusedUntouched();
    void localProfileIsAdopted_data();
    void localProfileIsAdopted();
    void concurrentWritersLoseNothing_data();
    void concurrentWritersLoseNothing();
    void copyTakesEveryUserOrNone_data();
    void copyTakesEveryUserOrNone();
    void restartedServerIsReconnected();
    void brokenRecordsAreNotAnswered_data();
    void brokenRecordsAreNotAnswered();
    void unreachableServersFailInTime_data();
    void unreachableServersFailInTime();

private:
    // The location of a new, empty store of that back end.
    QString newLocation(const QString &backend);
    std::unique_ptr<ServerStore> openStore(const QString &location);
    static void addBackendColumn();

    QTemporaryDir m_dir;
    TestPostgres m_postgres;
    QString m_postgresProblem;
    bool m_postgresTried = false;
    int m_files = 0;
};

void tst_ServerStore::addBackendColumn()
{
    QTest::addColumn<QString>("backend");
    for (const char *backend : Backends)
        QTest::newRow(backend) << QString::fromLatin1(backend);
}

QString tst_ServerStore::newLocation(const QString &backend)
{
    if (backend == QLatin1String("sqlite"))
        return m_dir.filePath(QStringLiteral("store%1.sqlite").arg(++m_files));
    if (!m_postgresTried) {
        m_postgresTried = true;
        m_postgresProblem = TestPostgres::missing();
        if (m_postgresProblem.isEmpty())
            m_postgres.start(&m_postgresProblem);
    }
    if (!m_postgresProblem.isEmpty())
        return QString();
    QString reason;
    const QString database = m_postgres.createDatabase(&reason);
    if (database.isEmpty())
        m_postgresProblem = reason;
    return database.isEmpty() ? QString() : m_postgres.address(database);
}

std::unique_ptr<ServerStore> tst_ServerStore::openStore(const QString &location)
{
    std::unique_ptr<ServerStore> store = ServerStore::forLocation(location);
    if (!store->open(location))
        qWarning("%s", qPrintable(store->errorString()));
    return store;
}

// Skips only where the machine has no PostgreSQL to start.
#define NEW_LOCATION(variable, backend)                                                            \
    const QString variable = newLocation(backend);                                                 \
    if (variable.isEmpty())                                                                        \
        QSKIP(qPrintable(m_postgresProblem));

void tst_ServerStore::newUserAndMessagesChangeTheRecord_data()
{
    addBackendColumn();
}

void tst_ServerStore::newUserAndMessagesChangeTheRecord()
{
    QFETCH(QString, backend);
    NEW_LOCATION(location, backend);
    auto store = openStore(location);
    QVERIFY(store->isOpen());
    // Recording a change for an unknown user would later answer with that one feed
    // and make the reader delete every other local feed.
    const Protocol subscribeA = feedMessage(
        ClientMessage::FeedSubscribed, 2, 1, QString(), QStringLiteral("http://a/feed"));
    QVERIFY(!store->apply(1, subscribeA));
    QVERIFY(!store->hasUser(1));
    // A new user gets one untitled folder and nothing else.
    QVERIFY(store->addUser(1));
    QVERIFY(store->hasUser(1));
    const ReadAnswer fresh = answerFor(*store, 1);
    QVERIFY(fresh.settings.isEmpty() && fresh.feeds.isEmpty());
    QCOMPARE(fresh.folders, QStringList{QStringLiteral("1::")});
    const auto catalogue = [](int id, QString *title, QString *source) {
        if (id != 1005)
            return false;
        *title = QStringLiteral("Catalogue title");
        *source = QStringLiteral("https://example.org/catalogue.xml");
        return true;
    };
    const QString a = QStringLiteral("http://a/feed");
    const QString b = QStringLiteral("http://b/feed");

    using namespace ClientMessage;
    QVERIFY(store->apply(1, subscribeA));
    QVERIFY(store->apply(1, feedMessage(FeedSubscribed, 1, 1005, QString()), catalogue));
    QVERIFY(store->apply(1, feedMessage(FeedSubscribed, 2, 2, QStringLiteral("B"), b)));
    // The fetched title of the own feed, and "keep the items" of feed b (state 0).
    QVERIFY(store->apply(1, feedMessage(FeedChanged, 2, 1, QStringLiteral("Ä title"), a)));
    QVERIFY(store->apply(1, feedMessage(FeedChanged, 2, 2, QStringLiteral("B"), b, 0)));
    QVERIFY(store->apply(
        1, feedMessage(FeedChanged, 1, 1005, QStringLiteral("Renamed"), QString(), 1), catalogue));
    QVERIFY(store->apply(1, feedMessage(FeedUnsubscribed, 2, 2, QString(), b)));
    QVERIFY(
        store->apply(1, settingMessage(ProtocolField::MaxItemsInViewer, ProtocolArg::UInt16, 17)));
    QVERIFY(store->apply(1, settingMessage(ProtocolField::NewItemsOnly, ProtocolArg::UInt8, 1)));

    Protocol folders(41, FoldersChanged);
    folders.add(ProtocolField::FolderCount, ProtocolArg::UInt16, 2);
    for (const auto &[id, title, kind, feed] :
        {std::tuple{1, "My Feeds", 2, 1}, std::tuple{4, "Tech", 1, 1005}}) {
        folders.add(ProtocolField::FolderId, ProtocolArg::UInt16, id);
        folders.add(ProtocolField::FolderTitle, ProtocolArg::String, QString::fromUtf8(title), 1);
        folders.add(ProtocolField::FolderFeedCount, ProtocolArg::UInt16, 1);
        folders.add(ProtocolField::FeedKind, ProtocolArg::UInt16, kind);
        folders.add(kind == 1 ? ProtocolField::FarmId : ProtocolField::OwnFeedId,
            ProtocolArg::UInt32, feed);
    }
    QVERIFY(store->apply(1, folders));

    // The record survives reopening the store.
    store = openStore(location);
    QVERIFY(store->isOpen());
    const Protocol answer = ServerStore::answer(store->record(1));
    const ReadAnswer read = readAnswer(answer);
    QCOMPARE(read.settings, (QMap<int, int>{{778, 1}, {780, 17}}));
    QCOMPARE(read.feeds,
        (QStringList{QStringLiteral("2:1:Ä title:http://a/feed:3"),
            QStringLiteral("1:1005:Renamed:https://example.org/catalogue.xml:1")}));
    QCOMPARE(read.folders,
        (QStringList{QStringLiteral("1:My Feeds:2/1"), QStringLiteral("4:Tech:1/1005")}));
    // The reader takes the settings by field number and the counts as integers.
    QCOMPARE(answer.args().at(0).field(), ProtocolField::SettingCount);
    QCOMPARE(answer.args().at(1).type(), ProtocolArg::UInt8);
}

void tst_ServerStore::truncatedMessagesChangeNothing_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<Protocol>("message");
    QList<QPair<const char *, Protocol>> rows;
    Protocol folders(41, ClientMessage::FoldersChanged);
    folders.add(ProtocolField::FolderCount, ProtocolArg::UInt16, 2);
    folders.add(ProtocolField::FolderId, ProtocolArg::UInt16, 9);
    folders.add(ProtocolField::FolderTitle, ProtocolArg::String, QStringLiteral("Only one"), 1);
    folders.add(ProtocolField::FolderFeedCount, ProtocolArg::UInt16, 0);
    rows.append({"folders fewer than counted", folders});

    const Protocol feed = feedMessage(
        ClientMessage::FeedSubscribed, 2, 8, QStringLiteral("T"), QStringLiteral("http://t/"));
    Protocol cut(41, ClientMessage::FeedSubscribed);
    for (int i = 0; i < feed.args().size() - 1; ++i)
        cut.addArg(feed.args().at(i));
    rows.append({"feed without state", cut});

    Protocol settings(41, ClientMessage::SettingChanged);
    settings.add(ProtocolField::SettingCount, ProtocolArg::UInt16, 1);
    rows.append({"setting without value", settings});
    rows.append({"empty unsubscription", Protocol(41, ClientMessage::FeedUnsubscribed)});
    rows.append({"not a store message", Protocol(41, ClientMessage::FeedItemsChanged)});
    for (const char *backend : Backends) {
        for (const auto &[name, message] : std::as_const(rows))
            QTest::addRow("%s: %s", backend, name) << QString::fromLatin1(backend) << message;
    }
}

void tst_ServerStore::truncatedMessagesChangeNothing()
{
    QFETCH(QString, backend);
    QFETCH(Protocol, message);
    NEW_LOCATION(location, backend);
    const auto opened = openStore(location);
    ServerStore &store = *opened;
    QVERIFY(store.addUser(2));
    QVERIFY(store.apply(2,
        feedMessage(ClientMessage::FeedSubscribed, 2, 8, QStringLiteral("Kept"),
            QStringLiteral("http://t/"))));
    const QStringList before = answerFor(store, 2).feeds;
    QVERIFY(!store.apply(2, message));
    QVERIFY(!store.errorString().isEmpty());
    QCOMPARE(answerFor(store, 2).feeds, before);
    QVERIFY(answerFor(store, 2).settings.isEmpty());
}

void tst_ServerStore::foreignStoresAreRefusedUntouched_data()
{
    // What is in the way, and for PostgreSQL the statements that put it there.
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("setup");
    QTest::newRow("sqlite: not SQLite") << QStringLiteral("sqlite") << QStringLiteral("text");
    QTest::newRow("sqlite: another program's database")
        << QStringLiteral("sqlite") << QStringLiteral("other");
    QTest::newRow("sqlite: a newer store") << QStringLiteral("sqlite") << QStringLiteral("newer");
    QTest::newRow("sqlite: a folder") << QStringLiteral("sqlite") << QStringLiteral("folder");
    QTest::newRow("postgresql: another program's tables")
        << QStringLiteral("postgresql") << QStringLiteral("create table mine (x integer)");
    QTest::newRow("postgresql: a newer store")
        << QStringLiteral("postgresql")
        << QStringLiteral("create table storeversion (version integer); "
                          "insert into storeversion values (2)");
}

void tst_ServerStore::foreignStoresAreRefusedUntouched()
{
    QFETCH(QString, backend);
    QFETCH(QString, setup);
    NEW_LOCATION(location, backend);
    QString target = location;
    // Before and after: the file's bytes, or the database's list of tables.
    std::function<QByteArray()> contents;
    if (backend == QLatin1String("sqlite")) {
        if (setup == QLatin1String("folder")) {
            target = m_dir.path();
        } else if (setup == QLatin1String("text")) {
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray("this is not a database\n").repeated(100));
        } else {
            QSqlDatabase db
                = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
            db.setDatabaseName(target);
            QVERIFY(db.open());
            QSqlQuery(db).exec(setup == QLatin1String("newer")
                    ? QStringLiteral("pragma user_version = 2")
                    : QStringLiteral("create table mine (x integer)"));
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("other"));
        }
        contents = [target] { return digest(target); };
    } else {
        const QString database = QUrl(location).path().mid(1);
        for (const QString &statement : setup.split(QStringLiteral("; "))) {
            QString reason;
            QVERIFY2(m_postgres.execute(statement, database, &reason), qPrintable(reason));
        }
        contents = [this, database] {
            return m_postgres
                .rows(QStringLiteral("select table_name from information_schema.tables where "
                                     "table_schema = 'public' order by table_name"),
                    database)
                .join(QLatin1Char(','))
                .toUtf8();
        };
    }
    const QByteArray before = contents();
    const auto store = ServerStore::forLocation(target);
    QVERIFY(!store->open(target));
    QVERIFY(!store->isOpen());
    QVERIFY2(store->errorString().contains(target), qPrintable(store->errorString()));
    QCOMPARE(contents(), before);
}

void tst_ServerStore::localProfileIsAdopted_data()
{
    addBackendColumn();
}

void tst_ServerStore::localProfileIsAdopted()
{
    QFETCH(QString, backend);
    // Each back end's run starts from its own local profile.
    const QString database = m_dir.filePath(backend + QStringLiteral("-5.rssdb"));
    {
        QSqlDatabase db;
        QVERIFY(FeedDatabase::open(db, database));
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("insert into folder (id, title) values(3, 'Tech')")));
        const QString feed = QStringLiteral("insert into feeds (id, source, channeltitle, toload, "
                                            "farmid, folderid, inclient) values(%1)");
        QVERIFY(q.exec(feed.arg(QStringLiteral("1, 'http://own/', NULL, 1, -1, 3, 0"))));
        QVERIFY(q.exec(feed.arg(QStringLiteral("2, 'https://cat/', 'Cat', 0, 1005, 1, 1"))));
        FeedDatabase::close(db);
    }
    const QString settingsFile = m_dir.filePath(backend + QStringLiteral("-5.ini"));
    {
        QSettings settings(settingsFile, QSettings::IniFormat);
        settings.setValue(QStringLiteral("RSS/updateIntervall"), 45);
        settings.setValue(QStringLiteral("RSS/MaxItemsInClient"), 7);
    }
    const QByteArray before = digest(database);
    UserRecord record;
    QString reason;
    QVERIFY2(LocalProfile(database, settingsFile).read(&record, &reason), qPrintable(reason));
    QCOMPARE(digest(database), before);

    NEW_LOCATION(location, backend);
    const auto opened = openStore(location);
    ServerStore &store = *opened;
    QVERIFY(store.addUser(5, record));
    // A second home that meets the server later keeps what the first one brought.
    QVERIFY(store.addUser(5, UserRecord()));
    const ReadAnswer answer = answerFor(store, 5);
    QCOMPARE(answer.settings, (QMap<int, int>{{776, 45}, {779, 7}}));
    QCOMPARE(answer.feeds,
        (QStringList{
            QStringLiteral("2:1::http://own/:1"), QStringLiteral("1:1005:Cat:https://cat/:2")}));
    QCOMPARE(answer.folders,
        (QStringList{QStringLiteral("1:My Feeds:1/1005"), QStringLiteral("3:Tech:2/1")}));

    QString title;
    QString source;
    QVERIFY(LocalProfile(database, settingsFile).catalogueFeed(1005, &title, &source));
    QCOMPARE(source, QStringLiteral("https://cat/"));
}

// A record as one line, for comparisons that name the difference.
static QString recordText(const UserRecord &r)
{
    QStringList parts;
    for (auto it = r.settings.cbegin(); it != r.settings.cend(); ++it)
        parts.append(QStringLiteral("s%1=%2").arg(it.key()).arg(it.value()));
    for (const UserRecord::Feed &f : r.feeds)
        parts.append(QStringLiteral("f%1/%2/%3/%4/%5/%6")
                         .arg(f.kind)
                         .arg(f.id)
                         .arg(f.title, f.source)
                         .arg(f.state)
                         .arg(f.title.isNull()));
    for (const UserRecord::Folder &f : r.folders) {
        parts.append(QStringLiteral("d%1/%2").arg(f.id).arg(f.title));
        for (const auto &ref : f.feeds)
            parts.append(QStringLiteral("r%1/%2").arg(ref.first).arg(ref.second));
    }
    return parts.join(QLatin1Char(' '));
}

static Protocol foldersMessage(const QList<UserRecord::Folder> &layout)
{
    Protocol p(41, ClientMessage::FoldersChanged);
    p.add(ProtocolField::FolderCount, ProtocolArg::UInt16, uint(layout.size()));
    for (const UserRecord::Folder &folder : layout) {
        p.add(ProtocolField::FolderId, ProtocolArg::UInt16, folder.id);
        p.add(ProtocolField::FolderTitle, ProtocolArg::String, folder.title, 1);
        p.add(ProtocolField::FolderFeedCount, ProtocolArg::UInt16, uint(folder.feeds.size()));
        for (const auto &ref : folder.feeds) {
            p.add(ProtocolField::FeedKind, ProtocolArg::UInt16, ref.first);
            p.add(ProtocolField::OwnFeedId, ProtocolArg::UInt32, ref.second);
        }
    }
    return p;
}

void tst_ServerStore::concurrentWritersLoseNothing_data()
{
    addBackendColumn();
}

void tst_ServerStore::concurrentWritersLoseNothing()
{
    // Eight writers, two per user, each on its own connection and thread: every
    // writer subscribes feeds of its own and sends its whole folder layout after
    // each one. No message may be refused, every feed must arrive, and a user's
    // layout must be one writer's last message, not a blend of two.
    QFETCH(QString, backend);
    NEW_LOCATION(location, backend);
    const int users = 4;
    const int writers = 2 * users;
    const int feedsEach = 12;
    {
        const auto store = openStore(location);
        for (int u = 1; u <= users; ++u)
            QVERIFY(store->addUser(u));
    }
    QList<QStringList> failures(writers);
    QList<QList<UserRecord::Folder>> lastLayouts(writers);
    std::vector<std::unique_ptr<QThread>> threads;
    for (int w = 0; w < writers; ++w) {
        threads.emplace_back(QThread::create([&, w] {
            const auto store = ServerStore::forLocation(location);
            if (!store->open(location)) {
                failures[w].append(store->errorString());
                return;
            }
            const quint32 user = quint32(w % users + 1);
            QList<UserRecord::Folder> layout = {{1, QStringLiteral("My Feeds"), {}},
                {10 + w, QStringLiteral("Writer %1").arg(w), {}}};
            for (int i = 0; i < feedsEach; ++i) {
                const int id = w * 100 + i;
                const Protocol subscribe = feedMessage(ClientMessage::FeedSubscribed, 2, id,
                    QStringLiteral("Feed %1").arg(id),
                    QStringLiteral("http://127.0.0.1/%1.xml").arg(id));
                layout[i % 2].feeds.append({2, id});
                if (!store->apply(user, subscribe) || !store->apply(user, foldersMessage(layout)))
                    failures[w].append(store->errorString());
            }
            lastLayouts[w] = layout;
        }));
        threads.back()->start();
    }
    for (const auto &thread : threads)
        QVERIFY(thread->wait(120000));
    for (int w = 0; w < writers; ++w)
        QVERIFY2(failures.at(w).isEmpty(), qPrintable(failures.at(w).join(QLatin1Char('\n'))));

    const auto store = openStore(location);
    for (int u = 1; u <= users; ++u) {
        const UserRecord record = store->record(u);
        QSet<int> ids;
        for (const UserRecord::Feed &feed : record.feeds) {
            ids.insert(feed.id);
            QCOMPARE(feed.source, QStringLiteral("http://127.0.0.1/%1.xml").arg(feed.id));
        }
        QSet<int> expected;
        for (const int w : {u - 1, u - 1 + users}) {
            for (int i = 0; i < feedsEach; ++i)
                expected.insert(w * 100 + i);
        }
        QCOMPARE(ids, expected);
        UserRecord first;
        first.folders = lastLayouts.at(u - 1);
        UserRecord second;
        second.folders = lastLayouts.at(u - 1 + users);
        UserRecord layout;
        layout.folders = record.folders;
        const QString found = recordText(layout);
        QVERIFY2(found == recordText(first) || found == recordText(second), qPrintable(found));
    }
}

static UserRecord sampleRecord(quint32 user)
{
    UserRecord record;
    const int base = int(user % 1000) * 100;
    record.settings = {{776, int(user) + 10}, {780, 7}};
    for (int i = 1; i <= 3; ++i) {
        const QString source = QStringLiteral("http://127.0.0.1/%1/%2.xml").arg(user).arg(i);
        record.feeds.append({i == 2 ? 1 : 2, base + i,
            i == 3 ? QString() : QStringLiteral("Feed ü%1").arg(i), source, i});
    }
    record.folders = {{1, QStringLiteral("My Feeds"), {{2, base + 1}}},
        {7, QStringLiteral("Tech %1").arg(user), {{1, base + 2}, {2, base + 3}}}};
    return record;
}

void tst_ServerStore::copyTakesEveryUserOrNone_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("refuseThirdUser");
    for (const char *from : Backends) {
        for (const char *to : Backends) {
            for (const bool refuse : {false, true}) {
                QTest::addRow("%s to %s%s", from, to, refuse ? ", fails at the third user" : "")
                    << QString::fromLatin1(from) << QString::fromLatin1(to) << refuse;
            }
        }
    }
}

void tst_ServerStore::copyTakesEveryUserOrNone()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(bool, refuseThirdUser);
    NEW_LOCATION(source, from);
    NEW_LOCATION(target, to);
    {
        const auto store = openStore(source);
        for (const quint32 user : {1u, 2u, 4000000000u})
            QVERIFY(store->addUser(user, sampleRecord(user)));
        const auto other = openStore(target);
        // User 2 is replaced by the copy; user 9 is not in the source and stays.
        QVERIFY(other->addUser(2, sampleRecord(20)));
        QVERIFY(other->addUser(9, sampleRecord(9)));
    }
    if (refuseThirdUser) {
        // The target fails the last user's write, after the first ones went in.
        if (to == QLatin1String("sqlite")) {
            QSqlDatabase db
                = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("trigger"));
            db.setDatabaseName(target);
            QVERIFY(db.open());
            QVERIFY(QSqlQuery(db).exec(
                QStringLiteral("create trigger refuse before insert on users when new.user = "
                               "4000000000 begin select raise(abort, 'refused'); end")));
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("trigger"));
        } else {
            const QString database = QUrl(target).path().mid(1);
            QString reason;
            QVERIFY2(m_postgres.execute(
                         QStringLiteral("create function refuse() returns trigger language plpgsql "
                                        "as $$ begin raise exception 'refused'; end $$"),
                         database, &reason),
                qPrintable(reason));
            QVERIFY2(m_postgres.execute(QStringLiteral("create trigger refuse before insert on "
                                                       "users for each row when (new.\"user\" = "
                                                       "4000000000) execute function refuse()"),
                         database, &reason),
                qPrintable(reason));
        }
    }

    int copied = -1;
    QString error;
    const bool ok = ServerStore::copy(source, target, &copied, &error);
    QCOMPARE(ok, !refuseThirdUser);
    const auto store = openStore(target);
    if (refuseThirdUser) {
        QCOMPARE(copied, 0);
        QVERIFY2(error.contains(QStringLiteral("refused")), qPrintable(error));
        QCOMPARE(store->users(), (QList<quint32>{2, 9}));
        QCOMPARE(recordText(store->record(2)), recordText(sampleRecord(20)));
        return;
    }
    QVERIFY2(ok, qPrintable(error));
    QCOMPARE(copied, 3);
    QCOMPARE(store->users(), (QList<quint32>{1, 2, 9, 4000000000u}));
    for (const quint32 user : {1u, 2u, 9u, 4000000000u})
        QCOMPARE(recordText(store->record(user)), recordText(sampleRecord(user)));
}

void tst_ServerStore::restartedServerIsReconnected()
{
    NEW_LOCATION(location, QStringLiteral("postgresql"));
    const auto store = openStore(location);
    QVERIFY(store->addUser(6));
    QString reason;
    QVERIFY2(m_postgres.restart(&reason), qPrintable(reason));
    // The first write after the restart meets a dropped connection and opens a new one.
    QVERIFY2(store->apply(6,
                 feedMessage(ClientMessage::FeedSubscribed, 2, 1, QStringLiteral("After"),
                     QStringLiteral("http://127.0.0.1/after.xml"))),
        qPrintable(store->errorString()));
    QCOMPARE(answerFor(*store, 6).feeds,
        QStringList{QStringLiteral("2:1:After:http://127.0.0.1/after.xml:3")});
}

void tst_ServerStore::brokenRecordsAreNotAnswered_data()
{
    addBackendColumn();
}

void tst_ServerStore::brokenRecordsAreNotAnswered()
{
    // The folder references vanish under an open store: what is left would
    // answer with feeds but no layout, and the reader would act on it.
    QFETCH(QString, backend);
    NEW_LOCATION(location, backend);
    const auto store = openStore(location);
    QVERIFY(store->addUser(3, sampleRecord(3)));
    bool ok = false;
    QCOMPARE(store->record(3, &ok).feeds.size(), 3);
    QVERIFY(ok);
    const QString drop = QStringLiteral("drop table folderfeeds");
    if (backend == QLatin1String("sqlite")) {
        QSqlDatabase db
            = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("breaker"));
        db.setDatabaseName(location);
        QVERIFY(db.open());
        QVERIFY(QSqlQuery(db).exec(drop));
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("breaker"));
    } else {
        QString reason;
        QVERIFY2(
            m_postgres.execute(drop, QUrl(location).path().mid(1), &reason), qPrintable(reason));
    }
    const UserRecord broken = store->record(3, &ok);
    QVERIFY(!ok);
    QVERIFY(broken.feeds.isEmpty() && broken.settings.isEmpty());
    QVERIFY2(store->errorString().contains(QStringLiteral("folderfeeds")),
        qPrintable(store->errorString()));

    // Nor is such a store copied: the new file the copy began is removed again.
    const QString target = m_dir.filePath(QStringLiteral("copy-of-broken-%1.sqlite").arg(backend));
    int copied = -1;
    QString error;
    QVERIFY(!ServerStore::copy(location, target, &copied, &error));
    QCOMPARE(copied, 0);
    QVERIFY2(error.contains(QStringLiteral("folderfeeds")), qPrintable(error));
    QVERIFY(!QFileInfo::exists(target));
}

void tst_ServerStore::unreachableServersFailInTime_data()
{
    // {port} is a port nothing listens on, {silent} one that accepts and never answers.
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("mentions");
    QTest::newRow("nothing listens")
        << QStringLiteral("postgresql://pellix:secret@127.0.0.1:{port}/news")
        << QStringLiteral("cannot be reached");
    QTest::newRow("silent server")
        << QStringLiteral("postgresql://pellix:secret@127.0.0.1:{silent}/news")
        << QStringLiteral("timeout");
    QTest::newRow("missing database")
        << QStringLiteral("postgresql://pellix:secret@127.0.0.1:{server}/nosuchdb")
        << QStringLiteral("does not exist");
    QTest::newRow("no database named")
        << QStringLiteral("postgresql://pellix:secret@127.0.0.1:5432") << QStringLiteral("DBNAME");
    QTest::newRow("unknown option")
        << QStringLiteral("postgresql://pellix:secret@127.0.0.1/news?colour=red")
        << QStringLiteral("colour");
    QTest::newRow("unknown ssl mode")
        << QStringLiteral("postgres://pellix:secret@127.0.0.1/news?sslmode=maybe")
        << QStringLiteral("maybe");
}

void tst_ServerStore::unreachableServersFailInTime()
{
    QFETCH(QString, address);
    QFETCH(QString, mentions);
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        QSKIP("Qt's PostgreSQL driver is not installed");
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    int closedPort = 0;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    if (address.contains(QLatin1String("{server}"))) {
        NEW_LOCATION(started, QStringLiteral("postgresql"));
        address.replace(QStringLiteral("{server}"), QString::number(m_postgres.port()));
    }
    address.replace(QStringLiteral("{port}"), QString::number(closedPort));
    address.replace(QStringLiteral("{silent}"), QString::number(silent.serverPort()));

    const auto store = ServerStore::forLocation(address);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!store->open(address));
    // Connecting gives up after ten seconds; a hang would end only with the test's timeout.
    QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!store->isOpen());
    QVERIFY2(store->errorString().contains(mentions, Qt::CaseInsensitive),
        qPrintable(store->errorString()));
    QVERIFY2(store->errorString().contains(QStringLiteral("127.0.0.1")),
        qPrintable(store->errorString()));
    QVERIFY2(
        !store->errorString().contains(QStringLiteral("secret")), qPrintable(store->errorString()));
    QVERIFY(!store->addUser(1));
    QVERIFY(store->record(1).feeds.isEmpty());
}

QTEST_MAIN(tst_ServerStore)
#include "tst_clientstore.moc"
