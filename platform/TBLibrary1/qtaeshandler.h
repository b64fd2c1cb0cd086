#pragma once

#include <QByteArray>

// AES-256-GCM over OpenSSL. The key is always passed in (32 bytes); a nonce
// is 12 bytes and the tag 16. Decryption checks the tag: a wrong key or any
// changed byte gives an empty result and false.
class QtAESHandler
{
public:
    static constexpr int KeySize = 32;
    static constexpr int NonceSize = 12;
    static constexpr int TagSize = 16;

    // The sealed form: nonce (random), ciphertext, tag.
    static QByteArray encrypt(const QByteArray& plain, const QByteArray& key,
                              const QByteArray& associatedData = {});
    static QByteArray decrypt(const QByteArray& sealed, const QByteArray& key, bool* ok = nullptr,
                              const QByteArray& associatedData = {});

    // The primitive for containers that store nonce and tag themselves.
    static QByteArray encryptGcm(const QByteArray& plain, const QByteArray& key,
                                 const QByteArray& nonce, QByteArray* tag,
                                 const QByteArray& associatedData = {});
    static QByteArray decryptGcm(const QByteArray& cipher, const QByteArray& key,
                                 const QByteArray& nonce, const QByteArray& tag, bool* ok = nullptr,
                                 const QByteArray& associatedData = {});

    // `size` bytes from OpenSSL's random generator; empty when it fails.
    static QByteArray randomBytes(int size);
};
