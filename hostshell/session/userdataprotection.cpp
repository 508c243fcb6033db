/*
 * Seals and opens byte strings with libsodium's XChaCha20-Poly1305 under a key kept in one file.
 * Both protect() and unprotect() read that file again for each call into a local Key, so the
 * object itself holds just the path. protect() alone goes on to createKey(), when loadKey()
 * reports Missing, and then loads the key back from the file. Failures reach the caller as an
 * empty optional.
 */
#include "userdataprotection.h"

#include "fdio.h"
#include "paths.h"
#include "uniquefd.h"
#include "userfolders.h"

#include "logger.h"

#include <sodium.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kKeyFileName = "userdata.key";
constexpr size_t kKeyBytes = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
constexpr size_t kNonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr size_t kMacBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;

// Wiped when it goes out of scope.
struct Key {
    Key() = default;
    // Without copies no second set of key bytes is left unwiped; loadKey() therefore fills the
    // caller's Key by reference.
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    // Unlike a plain memset on a dying object, sodium_memzero is not optimised away.
    ~Key() { sodium_memzero(bytes.data(), bytes.size()); }
    std::array<unsigned char, kKeyBytes> bytes{};
};

bool sodiumReady()
{
    // sodium_init() gives 0 the first time, 1 when the library is already set up and -1 on
    // failure, so 0 and 1 both count as ready. The static makes it run once, even with several
    // threads calling.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        logError("UserDataProtection libsodium could not be initialised");
    return ready;
}

// Missing is the one result after which protect() makes a key; Unusable stops it, so a file that
// is there but refused stays as it was found.
enum class KeyLoad { Loaded, Missing, Unusable };

KeyLoad loadKey(const std::string& path, Key& key)
{
    // With O_NOFOLLOW a symbolic link in the last part of the path fails to open, with an error
    // other than ENOENT, and so counts as Unusable, not Missing.
    kxplat::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) {
        if (errno == ENOENT)
            return KeyLoad::Missing;
        logWarning("UserDataProtection the key file %s cannot be opened: %s", path.c_str(), std::strerror(errno));
        return KeyLoad::Unusable;
    }
    // The checks use the open descriptor, not the path, so they hold for the very file read below
    // even if the name is changed meanwhile. Mode 0600 passes, 0640 does not; 31 or 33 bytes are
    // refused as well.
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()
        || (info.st_mode & (S_IRWXG | S_IRWXO)) != 0 || info.st_size != static_cast<off_t>(kKeyBytes)) {
        logWarning("UserDataProtection the key file %s is not a private key of this user: it is not used",
                   path.c_str());
        return KeyLoad::Unusable;
    }
    size_t got = 0;
    // read() may return fewer bytes than asked: after 20 of 32 the next turn asks for 12 at offset
    // 20. A 0 here means the file ended early, which fails like an error.
    while (got < kKeyBytes) {
        const ssize_t n = ::read(fd.get(), key.bytes.data() + got, kKeyBytes - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            logWarning("UserDataProtection the key file %s cannot be read", path.c_str());
            return KeyLoad::Unusable;
        }
        got += static_cast<size_t>(n);
    }
    return KeyLoad::Loaded;
}

// Writes a new random key beside the final name and links it into place, so
// that the file appears whole or not at all; a key made meanwhile by another
// process wins.
bool createKey(const std::string& path)
{
    const std::string folder = kxplat::dirOfPath(path);
    if (folder.empty() || !kxplat::makePrivateDirs(folder)) {
        logWarning("UserDataProtection the folder of %s cannot be made", path.c_str());
        return false;
    }
    // The temporary file must be in the key's own folder, because a hard link cannot cross file
    // systems. mkostemp puts the real name in place of the X's, and link and unlink below use it.
    std::string temporary = path + ".XXXXXX";
    kxplat::UniqueFd fd(::mkostemp(temporary.data(), O_CLOEXEC));  // mode 0600
    if (!fd) {
        logWarning("UserDataProtection no key file can be made beside %s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    Key key;
    randombytes_buf(key.bytes.data(), key.bytes.size());
    // The bytes are flushed to disk before the file gets its final name.
    const bool written = kxplat::writeAll(fd.get(), key.bytes.data(), key.bytes.size()) && ::fsync(fd.get()) == 0;
    fd.reset();
    // link() never replaces an existing file, which rename() would. EEXIST therefore counts as
    // success: protect() reads whichever key is in place, and two processes end up with the same
    // one.
    const bool linked = written && (::link(temporary.c_str(), path.c_str()) == 0 || errno == EEXIST);
    ::unlink(temporary.c_str());
    if (!linked)
        logWarning("UserDataProtection the key file %s cannot be written", path.c_str());
    return linked;
}

const unsigned char* bytesOf(const QByteArray& data) { return reinterpret_cast<const unsigned char*>(data.constData()); }

} // namespace

UserDataProtection::UserDataProtection() : UserDataProtection(defaultKeyFilePath()) {}

UserDataProtection::UserDataProtection(std::string keyFilePath) : m_keyFilePath(std::move(keyFilePath)) {}

std::string UserDataProtection::defaultKeyFilePath()
{
    // An empty path makes protect() and unprotect() return nothing.
    const std::string data = kxplat::dataFolder();
    return data.empty() ? std::string() : kxplat::joinPath(kxplat::joinPath(data, "configure"), kKeyFileName);
}

std::optional<QByteArray> UserDataProtection::protect(const QByteArray& data, const QByteArray& associatedData) const
{
    if (m_keyFilePath.empty() || !sodiumReady())
        return std::nullopt;
    Key key;
    KeyLoad load = loadKey(m_keyFilePath, key);
    if (load == KeyLoad::Missing && createKey(m_keyFilePath))
        load = loadKey(m_keyFilePath, key);
    if (load != KeyLoad::Loaded)
        return std::nullopt;
    // Ten bytes of data give 24 + 16 + 10 = 50: the nonce at 0 to 23, the encrypted bytes at 24 to
    // 33, the tag at 34 to 49.
    QByteArray sealed(static_cast<qsizetype>(kNonceBytes + kMacBytes) + data.size(), Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(sealed.data());
    // A nonce must not repeat under one key; 24 random bytes make that negligible without a stored
    // counter.
    randombytes_buf(nonce, kNonceBytes);
    unsigned long long sealedBytes = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(nonce + kNonceBytes, &sealedBytes, bytesOf(data),
                                               static_cast<unsigned long long>(data.size()), bytesOf(associatedData),
                                               static_cast<unsigned long long>(associatedData.size()), nullptr, nonce,
                                               key.bytes.data());
    return sealed;
}

std::optional<QByteArray> UserDataProtection::unprotect(const QByteArray& protectedData,
                                                        const QByteArray& associatedData) const
{
    if (m_keyFilePath.empty() || !sodiumReady())
        return std::nullopt;
    // Keeps the subtractions below from going negative. Exactly 40 bytes pass and stand for empty
    // data, which comes back as an empty array, not as nothing.
    if (protectedData.size() < static_cast<qsizetype>(kNonceBytes + kMacBytes))
        return std::nullopt;
    Key key;
    if (loadKey(m_keyFilePath, key) != KeyLoad::Loaded)
        return std::nullopt;
    const unsigned char* nonce = bytesOf(protectedData);
    const qsizetype sealedBytes = protectedData.size() - static_cast<qsizetype>(kNonceBytes);
    QByteArray data(sealedBytes - static_cast<qsizetype>(kMacBytes), Qt::Uninitialized);
    unsigned long long openedBytes = 0;
    // The tag is checked over the encrypted bytes and the associated data, so a change in either
    // gives nothing. On success openedBytes equals the size data already has: from 50 bytes, 26
    // are sealed and 10 are opened.
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(data.data()), &openedBytes,
                                                   nullptr, nonce + kNonceBytes,
                                                   static_cast<unsigned long long>(sealedBytes),
                                                   bytesOf(associatedData),
                                                   static_cast<unsigned long long>(associatedData.size()), nonce,
                                                   key.bytes.data())
        != 0)
        return std::nullopt;
    return data;
}
