#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include "database/database_store.h"

namespace taviron {

QString DbTarget::displayName() const {
    if (engine == DbEngine::Postgres) return host + QLatin1Char('/') + name;
    return QFileInfo(path).fileName();
}

QString maskedDbValue(const QString& value) {
    // scheme://user:password@host...: whatever lies between the user's ":" and the last "@"
    // of the authority is the password.
    static const QRegularExpression withPassword(
        QStringLiteral("^(\\s*[A-Za-z][A-Za-z0-9+.-]*://[^/@:?#]*:)[^/?#]*@"));
    QString v = value;
    const QRegularExpressionMatch m = withPassword.match(v);
    if (m.hasMatch()) {
        const qsizetype end = m.capturedEnd(0);
        v.replace(m.capturedEnd(1), end - 1 - m.capturedEnd(1), QStringLiteral("***"));
    }
    return v;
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
        error = QStringLiteral("The database address \"%1\" is not a valid server address.")
                    .arg(maskedDbValue(v));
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
        error =
            QStringLiteral("The database address \"%1\" names no database.").arg(maskedDbValue(v));
        return false;
    }
    out = t;
    return true;
}

} // namespace taviron
