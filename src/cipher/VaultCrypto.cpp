/*
 * Wraps libsodium for the vault. SecretBytes keeps keys in guarded memory. Argon2id turns a
 * password and salt into a wrapping key. OpenSecret unwraps a 32-byte key sealed under that
 * wrapping key, and SealBytes and OpenBytes use XChaCha20-Poly1305 with associated data for
 * everything else. HMAC tags, crypto_kdf subkeys, keyed BLAKE2b and constant-time comparison
 * complete the set, and each path that allocates or draws random bytes first asks CryptoReady().
 */
#include "cipher/VaultCrypto.h"

#include <sodium.h>

#include <cstring>
#include <utility>

SecretBytes::SecretBytes(std::size_t size)
    : m_data(CryptoReady() ? static_cast<unsigned char*>(sodium_malloc(size)) : nullptr)
    , m_size(m_data ? size : 0)
{ }

SecretBytes::~SecretBytes()
{
    if (m_data)
        sodium_free(m_data); // wipes before it frees
}

SecretBytes::SecretBytes(SecretBytes&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr))
    , m_size(std::exchange(other.m_size, 0))
{ }

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept
{
    // Without the self check, a self-move would free the buffer it then keeps.
    if (this != &other) {
        if (m_data)
            sodium_free(m_data);
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

SecretBytes SecretBytes::random(std::size_t size)
{
    SecretBytes bytes(size);
    if (!bytes.isNull())
        randombytes_buf(bytes.data(), size);
    return bytes;
}

SecretBytes SecretBytes::copy() const
{
    SecretBytes other(m_size);
    if (!other.isNull() && m_size)
        std::memcpy(other.data(), m_data, m_size);
    return other;
}

bool operator==(const SecretBytes& a, const SecretBytes& b)
{
    // Sizes are compared first; sodium_memcmp takes time that depends only on the length. Two null
    // objects compare equal.
    return a.m_size == b.m_size && (a.m_size == 0 || sodium_memcmp(a.m_data, b.m_data, a.m_size) == 0);
}

bool CryptoReady()
{
    // Cheap after the first call; every entry point asks, so no caller has to remember to.
    return sodium_init() >= 0;
}

KdfParams DefaultKdfParams()
{
    // 64 << 20 is 67,108,864 bytes, which is 64 MiB.
    return {20, quint64(64) << 20};
}

KdfParams MinimumKdfParams()
{
    return {crypto_pwhash_argon2id_OPSLIMIT_MIN, crypto_pwhash_argon2id_MEMLIMIT_MIN};
}

bool KdfParamsAllowed(const KdfParams& params)
{
    // Argon2id's time grows with passes times memory; each bound alone still lets both be at most.
    const KdfParams usual = DefaultKdfParams();
    // The single bounds come first, so the product stays below 2^34 and cannot overflow. 20 passes
    // over 256 MiB reach the cap of 4 × 20 × 64 MiB exactly, while 21 passes over 256 MiB are
    // refused.
    return params.passes >= crypto_pwhash_argon2id_OPSLIMIT_MIN && params.passes <= 64
        && params.memoryBytes >= crypto_pwhash_argon2id_MEMLIMIT_MIN
        && params.memoryBytes <= (quint64(256) << 20)
        && params.passes * params.memoryBytes <= 4 * usual.passes * usual.memoryBytes;
}

SecretBytes DeriveWrappingKey(QByteArrayView password, QByteArrayView salt, const KdfParams& params)
{
    // Only a salt of exactly 16 bytes is taken, and every refusal returns a null SecretBytes.
    if (!CryptoReady() || !KdfParamsAllowed(params) || salt.size() != qsizetype(kSaltBytes))
        return {};
    SecretBytes key(kVaultKeyBytes);
    if (key.isNull())
        return {};
    // crypto_pwhash fails when it cannot get the memory; key then frees its guarded buffer on
    // return.
    if (crypto_pwhash(key.data(), key.size(), password.data(), quint64(password.size()),
            reinterpret_cast<const unsigned char*>(salt.data()), params.passes,
            std::size_t(params.memoryBytes), crypto_pwhash_ALG_ARGON2ID13)
        != 0)
        return {};
    return key;
}

QByteArray SealBytes(const SecretBytes& key, QByteArrayView plain, QByteArrayView associated)
{
    CryptoReady();
    // The layout is nonce (24), then cipher text of the plain length, then tag (16): a 10-byte
    // plain gives 50 bytes.
    QByteArray out(qsizetype(kNonceBytes) + plain.size() + qsizetype(kTagBytes), Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(out.data());
    // XChaCha20's 24-byte nonce is sized for random choice, so no counter is kept between calls.
    randombytes_buf(nonce, kNonceBytes);
    unsigned long long written = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(nonce + kNonceBytes, &written,
        reinterpret_cast<const unsigned char*>(plain.data()), quint64(plain.size()),
        reinterpret_cast<const unsigned char*>(associated.data()), quint64(associated.size()), nullptr, nonce,
        key.data());
    return out;
}

bool OpenInto(const SecretBytes& key, QByteArrayView sealed, QByteArrayView associated, unsigned char* plain)
{
    // Anything under 40 bytes cannot hold nonce and tag; plain must have room for the sealed size
    // less those 40.
    if (key.size() != kVaultKeyBytes || sealed.size() < qsizetype(kNonceBytes + kTagBytes))
        return false;
    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.data());
    unsigned long long length = 0;
    return crypto_aead_xchacha20poly1305_ietf_decrypt(plain, &length, nullptr, nonce + kNonceBytes,
               quint64(sealed.size()) - kNonceBytes,
               reinterpret_cast<const unsigned char*>(associated.data()), quint64(associated.size()), nonce,
               key.data())
        == 0;
}

bool OpenBytes(const SecretBytes& key, QByteArrayView sealed, QByteArrayView associated, QByteArray* plain)
{
    if (sealed.size() < qsizetype(kNonceBytes + kTagBytes))
        return false;
    // The size check is repeated here so that the resize never goes negative.
    plain->resize(sealed.size() - qsizetype(kNonceBytes + kTagBytes));
    if (!OpenInto(key, sealed, associated, reinterpret_cast<unsigned char*>(plain->data()))) {
        // Clearing here means a failed open leaves no partial output.
        plain->clear();
        return false;
    }
    return true;
}

SecretBytes OpenSecret(const SecretBytes& key, QByteArrayView sealed, QByteArrayView associated)
{
    // The size must be exactly 72 bytes, and the key opens straight into guarded memory instead of
    // an ordinary buffer.
    if (sealed.size() != qsizetype(kNonceBytes + kVaultKeyBytes + kTagBytes))
        return {};
    SecretBytes plain(kVaultKeyBytes);
    if (plain.isNull() || !OpenInto(key, sealed, associated, plain.data()))
        return {};
    return plain;
}

QByteArray Authenticate(const SecretBytes& key, QByteArrayView message)
{
    QByteArray tag(qsizetype(crypto_auth_BYTES), Qt::Uninitialized);
    // crypto_auth reads crypto_auth_KEYBYTES (32) bytes of key, so the key must be at least that
    // long.
    crypto_auth(reinterpret_cast<unsigned char*>(tag.data()),
        reinterpret_cast<const unsigned char*>(message.data()), quint64(message.size()), key.data());
    return tag;
}

bool AuthenticateMatches(const SecretBytes& key, QByteArrayView message, QByteArrayView tag)
{
    // The length is checked first because crypto_auth_verify reads exactly crypto_auth_BYTES of
    // tag.
    return tag.size() == qsizetype(crypto_auth_BYTES)
        && crypto_auth_verify(reinterpret_cast<const unsigned char*>(tag.data()),
               reinterpret_cast<const unsigned char*>(message.data()), quint64(message.size()), key.data())
        == 0;
}

SecretBytes DeriveSubkey(const SecretBytes& key, quint64 number, const char (&context)[9], std::size_t size)
{
    SecretBytes subkey(size);
    // crypto_kdf takes a 32-byte master key and subkeys of 16 to 64 bytes; each number under one
    // context gives a different subkey.
    if (!subkey.isNull())
        crypto_kdf_derive_from_key(subkey.data(), subkey.size(), number, context, key.data());
    return subkey;
}

struct KeyedHash::State
{
    crypto_generichash_state hash;
};

KeyedHash::KeyedHash(const SecretBytes& key)
    : m_state(std::make_unique<State>())
{
    // The digest length is set to 32 here and again in finish(); crypto_generichash takes a key of
    // 16 to 64 bytes.
    crypto_generichash_init(&m_state->hash, key.data(), key.size(), kDigestBytes);
}

KeyedHash::~KeyedHash()
{
    // The state holds material derived from the key, so it is zeroed before the unique_ptr frees
    // it.
    sodium_memzero(&m_state->hash, sizeof m_state->hash);
}

void KeyedHash::add(QByteArrayView bytes)
{
    crypto_generichash_update(
        &m_state->hash, reinterpret_cast<const unsigned char*>(bytes.data()), quint64(bytes.size()));
}

QByteArray KeyedHash::finish()
{
    QByteArray digest(qsizetype(kDigestBytes), Qt::Uninitialized);
    crypto_generichash_final(&m_state->hash, reinterpret_cast<unsigned char*>(digest.data()), kDigestBytes);
    return digest;
}

bool BytesMatch(QByteArrayView a, QByteArrayView b)
{
    // The empty case skips the call so that no null pointer reaches sodium_memcmp; the lengths
    // themselves are compared openly.
    return a.size() == b.size()
        && (a.isEmpty() || sodium_memcmp(a.data(), b.data(), std::size_t(a.size())) == 0);
}

QByteArray RandomBytes(std::size_t size)
{
    CryptoReady();
    // Ordinary QByteArray memory, not locked or guarded like SecretBytes.
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    randombytes_buf(bytes.data(), size);
    return bytes;
}

void WipeBytes(QByteArray& bytes)
{
    if (!bytes.isEmpty() && !bytes.isDetached())
        bytes.detach(); // only this copy is ours to overwrite
    if (!bytes.isEmpty())
        sodium_memzero(bytes.data(), std::size_t(bytes.size()));
    // clear() lets go of the zeroed buffer.
    bytes.clear();
}
