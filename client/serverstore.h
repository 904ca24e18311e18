#pragma once

#include "storemessages.h"
#include "userrecord.h"
#include <QCoreApplication>

#include "host/protocol.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QSqlQuery;

// The server's copy of every user's settings, feeds and folder layout. The
// statements are shared; a back end opens its database, creates the schema and
// says how a transaction starts and which failures are worth another attempt.
class ServerStore
{
    Q_DECLARE_TR_FUNCTIONS(ServerStore)

public:
    // Finds title and address of a catalogue feed the messages name only by id.
    using FeedLookup = StoreMessages::FeedLookup;

    virtual ~ServerStore();
    ServerStore(const ServerStore &) = delete;
    ServerStore &operator=(const ServerStore &) = delete;

    // postgresql://USER[:PASSWORD]@HOST[:PORT]/DBNAME (or postgres://) names a
    // PostgreSQL database; anything else is the path of a SQLite file.
    static bool isDatabaseAddress(const QString &location);
    // A store of the kind the location names, not yet open.
    static std::unique_ptr<ServerStore> forLocation(const QString &location);

    // Opens the store, creating its schema on first use. Something that is not
    // a store (another program's database, a newer store) is refused untouched.
    virtual bool open(const QString &location) = 0;
    void close();
    bool isOpen() const { return m_db.isOpen(); }
    QString errorString() const { return m_error; }
    // The location for messages: the file, or the address without its password.
    QString location() const { return m_location; }

    bool hasUser(quint32 user) const;
    QList<quint32> users() const;
    // Records a user the server has not seen, with what it is given (possibly
    // nothing). Does nothing for a known user.
    bool addUser(quint32 user, const UserRecord &record = UserRecord());
    // ok, when given, tells whether the whole record could be read: an answer
    // built from part of it would make the reader delete the rest.
    UserRecord record(quint32 user, bool *ok = nullptr) const;

    // Applies SettingChanged, FeedSubscribed, FeedUnsubscribed, FeedChanged and
    // FoldersChanged for a known user. A message that ends before its fields do
    // changes nothing.
    bool apply(quint32 user, const Protocol &message, const FeedLookup &lookup = {});

    // Copies every user of the store at from into the store at to, in one
    // transaction: all of them or none. Users the target already has are
    // replaced by the copy; its other users stay.
    static bool copy(const QString &from, const QString &to, int *copied, QString *error);

protected:
    ServerStore();

    // The statement that starts a transaction that writes, or one that only reads.
    virtual QString beginStatement(bool write) const = 0;
    // Makes the other writers of this user wait until the transaction ends;
    // empty where beginning a write already does.
    virtual QString lockUserStatement() const = 0;
    // A failure that another attempt of the same transaction may not meet.
    virtual bool isTransient(const QSqlError &error) const = 0;
    // The column that keeps the feeds in the order they were first recorded.
    virtual QString feedOrder() const = 0;

    bool fail(const QString &what);
    // Runs a statement, keeping its error for the transaction to judge.
    bool run(QSqlQuery &query) const;
    bool run(QSqlQuery &query, const QString &statement) const;
    // Runs work in one write transaction; again, a few times, when the engine
    // reports a conflict with another writer.
    bool write(const std::function<bool()> &work);
    bool createSchema(const QStringList &statements);
    // Opens the store again after its connection broke; false when the
    // connection still works or cannot be made.
    bool reconnect();

    QString m_connection;
    QString m_location;
    QString m_address; // as given to open, password included
    QSqlDatabase m_db;
    mutable QString m_error; // reads report their failures too
    mutable QSqlError m_statementError;
    bool m_reconnecting = false;

private:
    static bool copyInto(const QString &from, const QString &to, int *copied, QString *error);
    bool begin(bool write) const;
    bool end(bool commit) const;
    bool lockUser(quint32 user);
    UserRecord readRecord(quint32 user) const;
    QList<quint32> readUsers() const;
    bool writeRecord(quint32 user, const UserRecord &record);
    bool removeUser(quint32 user);
    bool applySettings(quint32 user, const Protocol &message);
    bool applyFeed(quint32 user, const Protocol &message, const FeedLookup &lookup);
    bool applyUnsubscribed(quint32 user, const Protocol &message);
    bool applyFolders(quint32 user, const Protocol &message);
    bool writeFeed(quint32 user, const UserRecord::Feed &feed);
    bool writeFolders(quint32 user, const QList<UserRecord::Folder> &folders);
    bool writeSetting(quint32 user, int field, int value);
};
