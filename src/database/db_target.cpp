#include <QFileInfo>
#include <QUrl>
#include <QUrlQuery>

#include "database/database_store.h"

namespace taviron {

QString DbTarget::displayName() const {
    if (engine == DbEngine::Postgres) return host + QLatin1Char('/') + name;
    return QFileInfo(path).fileName();
}

bool parseDbTarget(const QString& value, DbTarget& out, QString& error) {
    DbTarget t;
    const QString v = value.trimmed();
    if (!v.startsWith(QStringLiteral("postgresql://"), Qt::CaseInsensitive) &&
        !v.startsWith(QStringLiteral("postgres://"), Qt::CaseInsensitive)) {
        if (v.isEmpty()) {
            error = QStringLiteral("No database file is set.");
            return false;
        }
        t.engine = DbEngine::Sqlite;
        t.path = v;
        out = t;
        return true;
    }
    const QUrl url(v, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) {
        error = QStringLiteral("The database address \"%1\" is not a valid server address.").arg(v);
        return false;
    }
    if (!url.password().isEmpty()) {
        // A password in the configuration file would lie there in the clear.
        error = QStringLiteral("The database address must not hold a password; put it into "
                               "~/.pgpass.");
        return false;
    }
    t.engine = DbEngine::Postgres;
    t.host = url.host();
    t.port = url.port(5432);
    t.name = url.path().mid(1);
    const QUrlQuery q(url);
    t.user = q.hasQueryItem(QStringLiteral("user")) ? q.queryItemValue(QStringLiteral("user"))
                                                    : url.userName();
    t.sslmode = q.queryItemValue(QStringLiteral("sslmode"));
    if (t.name.isEmpty() || t.name.contains(QLatin1Char('/'))) {
        error = QStringLiteral("The database address \"%1\" names no database.").arg(v);
        return false;
    }
    out = t;
    return true;
}

} // namespace taviron
