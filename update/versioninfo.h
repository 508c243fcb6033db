#pragma once
// version.ini: the running program's version and the one the platform last
// offered, section [Version]. The update gate reads it at every start; the
// application writes the offered keys after the server's version reply.

#include "update_global.h"

#include <QString>

struct VersionInfo {
    QString current_version_code;
    QString new_version_code;
    QString new_version_url;
    QString new_version_description;  // "|" separates its lines
    bool new_version_force = false;
};

// One value of [Version], or `defaultValue` when it is empty; cut at 511
// characters.
UPDATE_EXPORT QString readVersionValue(const QString& key, const QString& defaultValue);
UPDATE_EXPORT bool writeVersionValue(const QString& key, const QString& value);

// Loads the file into the process copy once per process.
UPDATE_EXPORT void loadVersionInfo();
// Makes `info` the process copy and writes all five keys with one rewrite
// of the file; line breaks in the description are stored as the "|" that
// separates its lines. A write that fails is logged.
UPDATE_EXPORT void saveVersionInfo(const VersionInfo& info);
UPDATE_EXPORT VersionInfo currentVersionInfo();

// True when `offered` is a later version than `current`: both are four
// numbers joined by "."; the first unequal number decides. Anything else is
// never newer.
UPDATE_EXPORT bool isNewerVersion(const QString& current, const QString& offered);
UPDATE_EXPORT bool hasNewerVersion();
