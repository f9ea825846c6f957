#pragma once
// Service passwords. The configuration never holds a password in the clear: a password key of
// the section "SERVICE" holds the lower-case hex SHA-256 digest of the password, and its default
// is the digest of the password the program was delivered with. A typed password is turned into
// its digest and compared with the stored one in constant time; neither is ever logged.

#include <QString>
#include <QStringView>

namespace taviron {

// Buffer for reading a digest key: 64 hex characters + 1.
constexpr int PasswordDigestBufferSize = 65;

// Lower-case hex SHA-256 digest of the UTF-8 text.
QString passwordDigest(QStringView password);

// True when the digest of 'typed' equals 'storedDigest' (hex, either case; blanks around it are
// ignored). The comparison takes the same time wherever the texts differ. An empty or malformed
// stored digest never matches.
bool passwordMatches(QStringView typed, QStringView storedDigest);

} // namespace taviron
