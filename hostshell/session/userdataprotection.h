#pragma once
// Protection of user data at rest for the current user: what is protected
// can be read back only by this user on this installation, and any change
// to it is detected.
//
// Authenticated encryption (libsodium's secretbox: XSalsa20 with Poly1305)
// under a random 32-byte key in a file of the data folder that only this
// user may read (a regular file owned by the user, mode 0600). The key file
// is made on the first protect(); a key file that is not ours or not
// private is never used. Protected form: 24-byte nonce, then the sealed bytes.

#include <QByteArray>

#include <optional>
#include <string>

class UserDataProtection {
public:
    // The key in "<data folder>/configure/userdata.key".
    UserDataProtection();
    explicit UserDataProtection(std::string keyFilePath);

    // The protected form; nothing when no usable key can be had.
    std::optional<QByteArray> protect(const QByteArray& data) const;
    // The data; nothing when the key is missing or unusable, or when the
    // bytes were not protected under this key (another user's, changed).
    std::optional<QByteArray> unprotect(const QByteArray& protectedData) const;

    const std::string& keyFilePath() const { return m_keyFilePath; }
    static std::string defaultKeyFilePath();

private:
    std::string m_keyFilePath;
};
