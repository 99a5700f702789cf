#pragma once
// Password hashing with libsodium's argon2id (interactive limits). Typed passwords live only in
// SecretBytes, which wipes them when it goes away.
#include <QByteArray>
#include <QString>

#include <optional>

namespace qz::userright {

// The UTF-8 bytes of a typed password. Taking a QString wipes that string's characters, so a
// caller that held the only copy keeps no clear text; the bytes are wiped on destruction.
class SecretBytes {
public:
    explicit SecretBytes(QString&& text);
    ~SecretBytes();
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;

    bool isEmpty() const { return m_bytes.isEmpty(); }
    const char* data() const { return m_bytes.constData(); }
    qsizetype size() const { return m_bytes.size(); }
    // Constant-time comparison (both passwords of a "type it twice" check).
    bool equals(const SecretBytes& other) const;

private:
    QByteArray m_bytes;
};

// The encoded argon2id string for the password, or nothing when libsodium fails (out of memory).
std::optional<QByteArray> hashPassword(const SecretBytes& password);

// True when the password matches the encoded hash; a malformed hash never matches.
bool verifyPassword(const QByteArray& encodedHash, const SecretBytes& password);

// Spends the time of one verification without a stored hash, so a refused unknown user takes as
// long as a refused known one.
void verifyAgainstNothing(const SecretBytes& password);

} // namespace qz::userright
