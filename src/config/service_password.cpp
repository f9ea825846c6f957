/*
 * Turns passwords into lower-case hex SHA-256 digests and checks a typed password against a stored
 * digest, after first making sure the stored text is exactly 64 hex characters.
 */
#include "config/service_password.h"

#include <QCryptographicHash>

namespace taviron {

QString passwordDigest(QStringView password) {
    return QString::fromLatin1(
        QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha256).toHex());
}

bool passwordMatches(QStringView typed, QStringView storedDigest) {
    const QString stored = storedDigest.trimmed().toString().toLower();
    if (stored.size() != 64) return false;
    for (QChar c : stored)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) return false;
    const QString digest = passwordDigest(typed);
    // Differences are OR-ed over all 64 characters instead of stopping at the first mismatch, so
    // the time taken does not depend on where they differ.
    char16_t diff = 0;
    for (int i = 0; i < 64; ++i)
        diff |= digest[i].unicode() ^ stored[i].unicode();
    return diff == 0;
}

} // namespace taviron
