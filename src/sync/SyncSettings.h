#pragma once

#include "sync/WebDavClient.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace lumora {

// Where this computer syncs to: the [Sync] section of control/preSet.ini
// (Server, User; one machine's settings, never synced themselves) and a
// certificate the reader accepted, in control/SyncCertificate.pem. The
// password is never here: it lives in the desktop keyring.
struct SyncSettings {
    QString server;
    QString user;
    QByteArray acceptedCertificate;

    bool isSet() const { return !server.trimmed().isEmpty(); }

    static SyncSettings load(const QString& appDir);
    // False when preSet.ini or the certificate could not be written.
    bool save(const QString& appDir) const;

    // The key of the password in the keyring: "user@server".
    QString passwordKey() const;
    DavAccount account(const QString& password) const;
};

// Only http and https addresses with a host name a sync can use.
bool isUsableServerAddress(const QString& url);

// The keyring, behind an interface: tests use a fake, the program the
// desktop's secret service.
class PasswordStore {
public:
    virtual ~PasswordStore() = default;
    // nullopt when there is none or the keyring could not be asked
    // (lastError() then says why).
    virtual std::optional<QString> readPassword(const QString& key) = 0;
    virtual bool writePassword(const QString& key, const QString& password) = 0;
    virtual bool deletePassword(const QString& key) = 0;
    virtual QString lastError() const = 0;
};

// The desktop keyring through QtKeychain (the freedesktop secret service).
// Never falls back to a file in the clear. Waits for the keyring in a local
// event loop, so it works on any thread and without an application loop.
class KeychainPasswordStore : public PasswordStore {
public:
    std::optional<QString> readPassword(const QString& key) override;
    bool writePassword(const QString& key, const QString& password) override;
    bool deletePassword(const QString& key) override;
    QString lastError() const override { return error_; }

private:
    QString error_;
};

// The password for a sync without a window: LUMORA_SYNC_PASSWORD when it is
// set, else the keyring's.
std::optional<QString> passwordForSync(const SyncSettings& settings, PasswordStore& store);

} // namespace lumora
