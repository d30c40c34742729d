#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstddef>
#include <memory>
#include <optional>

// Key material held in memory that libsodium guards: locked against swapping, fenced by guard pages,
// and overwritten when it is let go.
class SecretBytes
{
public:
    SecretBytes() = default;
    explicit SecretBytes(std::size_t size);
    ~SecretBytes();
    SecretBytes(SecretBytes&& other) noexcept;
    SecretBytes& operator=(SecretBytes&& other) noexcept;
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;

    static SecretBytes random(std::size_t size);
    SecretBytes copy() const;

    bool isNull() const { return m_data == nullptr; }
    unsigned char* data() { return m_data; }
    const unsigned char* data() const { return m_data; }
    std::size_t size() const { return m_size; }
    QByteArrayView view() const { return {reinterpret_cast<const char*>(m_data), qsizetype(m_size)}; }
    friend bool operator==(const SecretBytes& a, const SecretBytes& b);

private:
    unsigned char* m_data = nullptr;
    std::size_t m_size = 0;
};

// Readies libsodium; false when the machine cannot give it what it needs (no random source).
bool CryptoReady();

inline constexpr std::size_t kVaultKeyBytes = 32;
inline constexpr std::size_t kSaltBytes = 16;
inline constexpr std::size_t kNonceBytes = 24; // XChaCha20-Poly1305
inline constexpr std::size_t kTagBytes = 16;
inline constexpr std::size_t kMarkBytes = 32; // crypto_auth (HMAC-SHA-512-256)

// Argon2id's cost: passes over the memory, and the memory in bytes.
struct KdfParams
{
    quint64 passes = 0;
    quint64 memoryBytes = 0;
    friend bool operator==(const KdfParams&, const KdfParams&) = default;
};

// About half a second on a current desktop core, with 64 MiB.
KdfParams DefaultKdfParams();
// The cheapest Argon2id allows; for tests.
KdfParams MinimumKdfParams();
// Whether parameters read from a file stay within what this program is willing to spend, so that a
// tampered line cannot make it allocate gigabytes or run for minutes: each within its bounds, and
// passes times memory at most four times the default's, a few seconds at most.
bool KdfParamsAllowed(const KdfParams& params);

// The key that wraps a vault key, derived from the master password's bytes. Null when the parameters
// are refused or the memory cannot be had.
SecretBytes DeriveWrappingKey(QByteArrayView password, QByteArrayView salt, const KdfParams& params);

// XChaCha20-Poly1305 with a fresh random nonce: nonce followed by the cipher text and its tag.
QByteArray SealBytes(const SecretBytes& key, QByteArrayView plain, QByteArrayView associated);
// Opens what SealBytes made; false when the key, the associated data or any byte is wrong.
bool OpenBytes(const SecretBytes& key, QByteArrayView sealed, QByteArrayView associated, QByteArray* plain);
// The same into plain, which holds the sealed size less nonce and tag: for a reader that keeps its buffer.
bool OpenInto(const SecretBytes& key, QByteArrayView sealed, QByteArrayView associated, unsigned char* plain);
// The same into guarded memory, for a key wrapped under another.
SecretBytes OpenSecret(const SecretBytes& key, QByteArrayView sealed, QByteArrayView associated);

// A keyed authenticator (HMAC-SHA-512-256) and its constant-time check.
QByteArray Authenticate(const SecretBytes& key, QByteArrayView message);
bool AuthenticateMatches(const SecretBytes& key, QByteArrayView message, QByteArrayView tag);

// A subkey of key for one purpose (crypto_kdf: BLAKE2b keyed with key, context of eight characters).
SecretBytes DeriveSubkey(const SecretBytes& key, quint64 number, const char (&context)[9], std::size_t size);

// Keyed BLAKE2b-256 (crypto_generichash) over bytes given piece by piece.
class KeyedHash
{
public:
    explicit KeyedHash(const SecretBytes& key);
    ~KeyedHash();
    KeyedHash(const KeyedHash&) = delete;
    KeyedHash& operator=(const KeyedHash&) = delete;

    void add(QByteArrayView bytes);
    // The 32-byte digest; the hash takes nothing more afterwards.
    QByteArray finish();

private:
    struct State;
    std::unique_ptr<State> m_state;
};
inline constexpr std::size_t kDigestBytes = 32;

// Constant-time comparison of two byte strings of the same length; false for different lengths.
bool BytesMatch(QByteArrayView a, QByteArrayView b);

QByteArray RandomBytes(std::size_t size);

// Overwrites the bytes, in a way the compiler does not leave out.
void WipeBytes(QByteArray& bytes);
