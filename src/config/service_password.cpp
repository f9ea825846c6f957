#include "config/service_password.h"

#include <QCryptographicHash>

namespace taviron {

QString passwordDigest(QStringView password) {
    const QByteArray d =
        QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QString::fromLatin1(d);
}

bool passwordMatches(QStringView typed, QStringView storedDigest) {
    const QByteArray want = storedDigest.trimmed().toLatin1().toLower();
    const QByteArray got = passwordDigest(typed).toLatin1();
    if (want.size() != got.size()) return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < got.size(); ++i)
        diff |= static_cast<unsigned char>(want[i] ^ got[i]);
    return diff == 0;
}

} // namespace taviron
