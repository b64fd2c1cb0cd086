/*
 * Encrypts and decrypts byte arrays with AES-256 in GCM mode through OpenSSL. encrypt() draws a
 * nonce and joins nonce, ciphertext and tag into one array, which decrypt() cuts apart again by
 * their fixed sizes. Both pass through encryptGcm() or decryptGcm(), which check the sizes, to
 * runGcm(), which serves both directions. Failures return an empty array; an empty plaintext
 * decrypts to one too, so only ok tells the two apart.
 */
#include "qtaeshandler.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QtDebug>

#include <memory>

namespace {

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

auto bytes(const QByteArray& a)
{
    return reinterpret_cast<const unsigned char*>(a.constData());
}

// Lets callers pass a null ok when they do not need the result.
bool setOk(bool* ok, bool value)
{
    if (ok)
        *ok = value;
    return value;
}

} // namespace

QByteArray QtAESHandler::randomBytes(int size)
{
    QByteArray out(size, Qt::Uninitialized);
    if (size <= 0 || RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), size) != 1) {
        qWarning() << "QtAESHandler: no random bytes";
        return {};
    }
    return out;
}

// One GCM pass over `input`; with `expectedTag` it decrypts and checks the
// tag, else it encrypts and fills `tagOut`.
static bool runGcm(bool encrypting, const QByteArray& input, const QByteArray& key,
                   const QByteArray& nonce, const QByteArray& associatedData, QByteArray expectedTag,
                   QByteArray* output, QByteArray* tagOut)
{
    CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx)
        return false;
    const int enc = encrypting ? 1 : 0;
    // The order matters: the cipher is chosen first, then the nonce length is set, and only then
    // are key and nonce given, since the nonce is read with the length in force.
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr, enc) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, QtAESHandler::NonceSize, nullptr) != 1
        || EVP_CipherInit_ex(ctx.get(), nullptr, nullptr, bytes(key), bytes(nonce), enc) != 1)
        return false;
    int len = 0;
    // With a null output OpenSSL takes the input as associated data: covered by the tag but not
    // encrypted. It has to precede the payload.
    if (!associatedData.isEmpty()
        && EVP_CipherUpdate(ctx.get(), nullptr, &len, bytes(associatedData), associatedData.size()) != 1)
        return false;
    // GCM output is as long as its input; the 16 spare bytes are cut off by the resize below.
    QByteArray out(input.size() + 16, Qt::Uninitialized);
    auto* outBytes = reinterpret_cast<unsigned char*>(out.data());
    int total = 0;
    if (!input.isEmpty()) {
        if (EVP_CipherUpdate(ctx.get(), outBytes, &len, bytes(input), input.size()) != 1)
            return false;
        total = len;
    }
    // The tag must be known before the final step compares it. expectedTag is passed by value
    // because this call wants a non-const pointer.
    if (!encrypting
        && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, QtAESHandler::TagSize,
                               expectedTag.data()) != 1)
        return false;
    // When decrypting, this step checks the tag; nothing is handed out before it.
    if (EVP_CipherFinal_ex(ctx.get(), outBytes + total, &len) != 1) {
        // At this point the buffer already holds decrypted but unverified bytes, so they are
        // overwritten; *output stays untouched.
        out.fill('\0');
        return false;
    }
    out.resize(total + len);
    if (encrypting) {
        QByteArray tag(QtAESHandler::TagSize, Qt::Uninitialized);
        if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, QtAESHandler::TagSize, tag.data()) != 1)
            return false;
        *tagOut = tag;
    }
    *output = out;
    return true;
}

QByteArray QtAESHandler::encryptGcm(const QByteArray& plain, const QByteArray& key,
                                    const QByteArray& nonce, QByteArray* tag,
                                    const QByteArray& associatedData)
{
    if (key.size() != KeySize || nonce.size() != NonceSize || !tag) {
        qWarning() << "QtAESHandler: encryption needs a 32-byte key and a 12-byte nonce";
        return {};
    }
    QByteArray out;
    if (!runGcm(true, plain, key, nonce, associatedData, {}, &out, tag)) {
        qWarning() << "QtAESHandler: encryption failed";
        // An empty tag marks the failure for encrypt(), since an empty ciphertext is also the
        // valid result of an empty plaintext.
        tag->clear();
        return {};
    }
    return out;
}

QByteArray QtAESHandler::decryptGcm(const QByteArray& cipher, const QByteArray& key,
                                    const QByteArray& nonce, const QByteArray& tag, bool* ok,
                                    const QByteArray& associatedData)
{
    if (key.size() != KeySize || nonce.size() != NonceSize || tag.size() != TagSize) {
        qWarning() << "QtAESHandler: decryption needs a 32-byte key, a 12-byte nonce and a 16-byte tag";
        setOk(ok, false);
        return {};
    }
    QByteArray out;
    if (!runGcm(false, cipher, key, nonce, associatedData, tag, &out, nullptr)) {
        qWarning() << "QtAESHandler: decryption failed (wrong key or changed data)";
        setOk(ok, false);
        return {};
    }
    setOk(ok, true);
    return out;
}

QByteArray QtAESHandler::encrypt(const QByteArray& plain, const QByteArray& key,
                                 const QByteArray& associatedData)
{
    // Drawn anew for each call, because GCM loses its protection when a nonce is used twice with
    // the same key.
    const QByteArray nonce = randomBytes(NonceSize);
    if (nonce.isEmpty())
        return {};
    QByteArray tag;
    const QByteArray cipher = encryptGcm(plain, key, nonce, &tag, associatedData);
    if (tag.isEmpty())
        return {};
    // A 5-byte plaintext gives 12 + 5 + 16 = 33 bytes. The associated data is not included, so
    // decrypt() must be given the same bytes again.
    return nonce + cipher + tag;
}

QByteArray QtAESHandler::decrypt(const QByteArray& sealed, const QByteArray& key, bool* ok,
                                 const QByteArray& associatedData)
{
    // Exactly 28 bytes is valid: a nonce and a tag around an empty ciphertext.
    if (sealed.size() < NonceSize + TagSize) {
        qWarning() << "QtAESHandler: sealed data too short";
        setOk(ok, false);
        return {};
    }
    // For 33 bytes the middle part starts at 12 and is 33 - 12 - 16 = 5 bytes long.
    return decryptGcm(sealed.mid(NonceSize, sealed.size() - NonceSize - TagSize), key,
                      sealed.left(NonceSize), sealed.right(TagSize), ok, associatedData);
}
