#pragma once
// Where the platform's servers are: the live API, the chat server and the
// account service, from config.ini in the install folder, and the
// per-installation identifier.
//
// [Url] url_livetavix, url_chattavix, url_accountlogin each hold a normal and
// a test half joined by "|", each half "host:port" (a host of letters,
// digits, ".", "-" and "_", a port 1 .. 65535); [Test] on=1 selects the test
// halves. A value of any other form is refused with a log line naming its
// key. Without [Test] on=1 a missing or refused value gives the built-in
// endpoint (silently when missing). With it there is no fallback: a test
// account's password must never go to the platform itself, so a missing or
// refused value gives no endpoint (empty host, port 0), nothing is sent, and
// the login says so (ServerCommu). Host and port are cached together once
// read, so a change takes effect at the next start.

#include <QString>

#include <string>

QString getConfigFilePath();
bool isTestServerOn();
// The selected half of the value; when the value is missing or refused,
// `defaultValue`, or empty while [Test] on=1.
QString readServerConfig(const std::wstring& section, const std::wstring& key, const std::wstring& defaultValue);
// The host (port false) or the port (true) of what readServerConfig gives;
// empty when that is not "host:port".
QString getServerAddressPart(const std::wstring& section, const std::wstring& key, const std::wstring& defaultValue,
                             bool port);

QString getLiveServerHost();
unsigned int getLiveServerPort();
QString getDanmuServerHost();
unsigned int getDanmuServerPort();
QString getAccountServerHost();
unsigned int getAccountServerPort();

QString getSingleInstanceUuid();

// Tests: reads config.ini from `installFolder` from now on (empty: the real
// install folder) and forgets every cached endpoint and protocol setting.
void resetEndpointSettingsForTesting(const QString& installFolder);
