#include "platform/secret.h"

#include "platform/errors.h"
#include "platform/registry.h"

#include <QByteArray>
#include <QFile>
#include <QDir>
#include <QFileInfo>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace Secret {

namespace {

const QString kMarker = QStringLiteral("enc1:");
constexpr int kKeyBytes = 32;
constexpr int kNonceBytes = 12;
constexpr int kTagBytes = 16;
const QByteArray kContext = QByteArrayLiteral("DELK settings secret v1");

[[noreturn]] void Fail(const QString& what) { throw DelkError(QStringLiteral("Secret store: %1").arg(what)); }

QByteArray ReadAll(int fd)
{
    QByteArray data;
    char buf[64];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) return QByteArray();
        if (n == 0) return data;
        data.append(buf, n);
    }
}

// Creates the key file with fresh random bytes, readable by its owner only.
// O_EXCL: when another process made it meanwhile, its key is used.
bool CreateKey(const QByteArray& path)
{
    unsigned char key[kKeyBytes];
    if (RAND_bytes(key, kKeyBytes) != 1) Fail(QStringLiteral("no random bytes for a new key"));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        if (errno == EEXIST) return false;
        Fail(QStringLiteral("cannot create %1").arg(QString::fromLocal8Bit(path)));
    }
    const bool ok = ::write(fd, key, kKeyBytes) == kKeyBytes && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok) {
        ::unlink(path.constData());
        Fail(QStringLiteral("cannot write %1").arg(QString::fromLocal8Bit(path)));
    }
    return true;
}

QByteArray LoadKey(bool create)
{
    const QByteArray path = QFile::encodeName(KeyFile());
    QDir().mkpath(QFileInfo(KeyFile()).absolutePath());
    int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0 && errno == ENOENT) {
        if (!create) Fail(QStringLiteral("the key file %1 is missing").arg(KeyFile()));
        CreateKey(path);
        fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    }
    if (fd < 0) Fail(QStringLiteral("cannot open %1").arg(KeyFile()));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        Fail(QStringLiteral("%1 is not a key file of this user").arg(KeyFile()));
    }
    // Nobody but the owner may read the key.
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0) ::fchmod(fd, S_IRUSR | S_IWUSR);
    const QByteArray key = ReadAll(fd);
    ::close(fd);
    if (key.size() != kKeyBytes) Fail(QStringLiteral("%1 is damaged").arg(KeyFile()));
    return key;
}

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CipherCtx NewCtx()
{
    CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx) Fail(QStringLiteral("out of memory"));
    return ctx;
}

const unsigned char* Bytes(const QByteArray& a) { return reinterpret_cast<const unsigned char*>(a.constData()); }
unsigned char* Bytes(QByteArray& a) { return reinterpret_cast<unsigned char*>(a.data()); }

// AES-256-GCM over input. Encrypting fills *tag; decrypting checks it and
// fails when the value was not made with this key or was changed.
QByteArray Gcm(bool encrypt, const QByteArray& key, const QByteArray& nonce, const QByteArray& input, QByteArray* tag)
{
    CipherCtx ctx = NewCtx();
    QByteArray out(input.size() + 16, '\0');
    int len = 0;
    const int enc = encrypt ? 1 : 0;
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr, enc) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceBytes, nullptr) != 1 ||
        EVP_CipherInit_ex(ctx.get(), nullptr, nullptr, Bytes(key), Bytes(nonce), enc) != 1 ||
        EVP_CipherUpdate(ctx.get(), nullptr, &len, Bytes(kContext), int(kContext.size())) != 1 ||
        EVP_CipherUpdate(ctx.get(), Bytes(out), &len, Bytes(input), int(input.size())) != 1)
        Fail(QStringLiteral("the cipher failed"));
    int total = len;
    if (!encrypt && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, tag->data()) != 1)
        Fail(QStringLiteral("the cipher failed"));
    if (EVP_CipherFinal_ex(ctx.get(), Bytes(out) + total, &len) != 1)
        Fail(QStringLiteral("the stored value cannot be opened with this user's key"));
    total += len;
    if (encrypt && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, tag->data()) != 1)
        Fail(QStringLiteral("the cipher failed"));
    out.truncate(total);
    return out;
}

} // namespace

QString KeyFile() { return TRegistry::Root() + QStringLiteral("/secret.key"); }

bool IsProtected(const QString& stored) { return stored.startsWith(kMarker); }

QString Protect(const QString& plain)
{
    if (plain.isEmpty()) return QString();
    const QByteArray key = LoadKey(true);
    QByteArray nonce(kNonceBytes, '\0');
    if (RAND_bytes(Bytes(nonce), kNonceBytes) != 1) Fail(QStringLiteral("no random bytes"));
    QByteArray tag(kTagBytes, '\0');
    const QByteArray cipher = Gcm(true, key, nonce, plain.toUtf8(), &tag);
    return kMarker + QString::fromLatin1((nonce + cipher + tag).toBase64());
}

QString Unprotect(const QString& stored)
{
    if (!IsProtected(stored)) return stored;
    const QByteArray blob = QByteArray::fromBase64(stored.mid(kMarker.size()).toLatin1());
    if (blob.size() < kNonceBytes + kTagBytes) Fail(QStringLiteral("the stored value is damaged"));
    QByteArray tag = blob.right(kTagBytes);
    const QByteArray cipher = blob.mid(kNonceBytes, blob.size() - kNonceBytes - kTagBytes);
    return QString::fromUtf8(Gcm(false, LoadKey(false), blob.left(kNonceBytes), cipher, &tag));
}

} // namespace Secret
