#pragma once

#include "serverstore.h"

// The store in a PostgreSQL database that client processes on many machines
// reach at once. Writers of one user take turns on that user's row; writers of
// different users never wait for each other.
class PostgresServerStore : public ServerStore
{
    Q_DECLARE_TR_FUNCTIONS(PostgresServerStore)

public:
    PostgresServerStore() = default;

    // Seconds a connection attempt may take before the store counts as unreachable.
    static constexpr int ConnectTimeout = 10;

    // address: postgresql://USER[:PASSWORD]@HOST[:PORT]/DBNAME[?sslmode=MODE].
    // Without a password in the address, libpq takes it from PGPASSWORD or ~/.pgpass.
    bool open(const QString &address) override;

protected:
    QString beginStatement(bool write) const override;
    QString lockUserStatement() const override;
    bool isTransient(const QSqlError &error) const override;
    QString feedOrder() const override { return QStringLiteral("seq"); }

private:
    bool prepareSchema();
};
