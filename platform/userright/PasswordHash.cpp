/*
 * Hashes and checks passwords through libsodium and wipes the buffers that held them. A typed text
 * becomes a SecretBytes, which is then passed to hashPassword() to make a storable string or to
 * verifyPassword() to test one. Both initialise libsodium first and throw when that fails.
 */
#include "PasswordHash.h"

#include <sodium.h>

#include <stdexcept>

namespace qz::userright {

namespace {

void ensureSodium()
{
    // sodium_init is idempotent and thread-safe; below zero means it cannot run at all.
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium cannot be initialised");
}

void wipe(QString& text)
{
    // QString::data() detaches first, so only a string that owns its buffer alone is wiped.
    if (!text.isEmpty() && !text.isDetached())
        return;
    if (!text.isEmpty())
        sodium_memzero(text.data(), static_cast<size_t>(text.size()) * sizeof(QChar));
    text.clear();
}

} // namespace

SecretBytes::SecretBytes(QString&& text)
    : m_bytes(text.toUtf8())
{
    // The UTF-8 copy is already made in the initialiser, so the source can go now.
    wipe(text);
}

SecretBytes::~SecretBytes()
{
    if (!m_bytes.isEmpty())
        sodium_memzero(m_bytes.data(), static_cast<size_t>(m_bytes.size()));
}

bool SecretBytes::equals(const SecretBytes& other) const
{
    // sodium_memcmp takes one length for both buffers, so unequal sizes are settled first. Two
    // empty passwords are equal.
    if (m_bytes.size() != other.m_bytes.size())
        return false;
    return m_bytes.isEmpty()
        || sodium_memcmp(m_bytes.constData(), other.m_bytes.constData(),
                         static_cast<size_t>(m_bytes.size()))
        == 0;
}

std::optional<QByteArray> hashPassword(const SecretBytes& password)
{
    ensureSodium();
    char encoded[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(encoded, password.data(), static_cast<unsigned long long>(password.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        return std::nullopt;
    // The encoded string is zero-terminated within the buffer, so the copy stops at its end.
    return QByteArray(encoded);
}

bool verifyPassword(const QByteArray& encodedHash, const SecretBytes& password)
{
    ensureSodium();
    // A string of crypto_pwhash_STRBYTES or more cannot be a hash made here, as that size includes
    // the terminating zero.
    if (encodedHash.isEmpty() || encodedHash.size() >= crypto_pwhash_STRBYTES)
        return false;
    return crypto_pwhash_str_verify(encodedHash.constData(), password.data(),
                                    static_cast<unsigned long long>(password.size()))
        == 0;
}

void verifyAgainstNothing(const SecretBytes& password)
{
    // A hash of random bytes, made once, that no typed password matches in practice.
    static const QByteArray decoy = [] {
        ensureSodium();
        // 32 random bytes become 64 hex digits, which are hashed like a typed password.
        unsigned char random[32];
        randombytes_buf(random, sizeof random);
        QString text = QString::fromLatin1(QByteArray(reinterpret_cast<char*>(random), sizeof random).toHex());
        return hashPassword(SecretBytes(std::move(text))).value_or(QByteArray());
    }();
    verifyPassword(decoy, password);
}

} // namespace qz::userright
