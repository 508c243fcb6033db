#pragma once
// Where the platform's servers are: the live API, the chat server and the
// account service, from config.ini in the install folder, and the
// per-installation identifier.
//
// [Url] url_livetavix, url_chattavix, url_accountlogin each hold a normal and
// a test half joined by "|", each half "host:port"; [Test] on=1 selects the
// test halves. Any other form gives the built-in endpoint. Host and port are
// cached together once read, so a change takes effect at the next start.

#include <QString>

#include <string>

QString getConfigFilePath();
bool isTestServerOn();
// The selected half of the value, or `defaultValue` when the value is not two
// halves joined by "|".
QString readServerConfig(const std::wstring& section, const std::wstring& key, const std::wstring& defaultValue);
// The host (port false) or the port (true) of the selected half; of
// `defaultValue` when the half is not "host:port"; empty when neither is.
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
