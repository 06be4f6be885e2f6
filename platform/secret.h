#pragma once
// Protection of secrets kept in the settings store (the server password):
// AES-256-GCM under a per-user key file that only its owner can read
// (<settings root>/secret.key, mode 0600, made on first use). A protected
// value carries the marker "enc1:"; a value without it is plain text left by
// an earlier installation and is read unchanged.
#include <QString>

namespace Secret {

// "enc1:" + base64(nonce | cipher text | tag). An empty text stays empty.
// Raises DelkError when the key file cannot be made or read.
QString Protect(const QString& plain);

// The plain text of a stored value. A value without the marker is returned
// as it is. Raises DelkError when a protected value cannot be opened (another
// user's key, a damaged value).
QString Unprotect(const QString& stored);

bool IsProtected(const QString& stored);

// The key file's path.
QString KeyFile();

} // namespace Secret
