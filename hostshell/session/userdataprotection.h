#pragma once
// Protection of user data at rest for the current user: what is protected
// can be read back only by this user on this installation, only for what it
// was sealed for, and any change to it is detected.
//
// Authenticated encryption with associated data (libsodium's
// XChaCha20-Poly1305) under a random 32-byte key in a file of the data
// folder that only this user may read (a regular file owned by the user,
// mode 0600). The associated data names what the bytes belong to (an
// account): it is not stored, and the bytes open only with the same. The key
// file is made on the first protect(); a key file that is not ours or not
// private is never used. Protected form: 24-byte nonce, then the sealed
// bytes with their 16-byte tag.

#include <QByteArray>

#include <optional>
#include <string>

class UserDataProtection {
public:
    // The key in "<data folder>/configure/userdata.key".
    UserDataProtection();
    explicit UserDataProtection(std::string keyFilePath);

    // The protected form of `data`, bound to `associatedData`; nothing when
    // no usable key can be had.
    std::optional<QByteArray> protect(const QByteArray& data, const QByteArray& associatedData) const;
    // The data; nothing when the key is missing or unusable, or when the
    // bytes were not protected under this key for this associated data
    // (another user's, another account's, changed).
    std::optional<QByteArray> unprotect(const QByteArray& protectedData, const QByteArray& associatedData) const;

    const std::string& keyFilePath() const { return m_keyFilePath; }
    static std::string defaultKeyFilePath();

private:
    std::string m_keyFilePath;
};
