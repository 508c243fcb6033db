#pragma once
// One cached settings file: its XML document, its name and whether it holds
// changes that are not on disk yet.

#include "xmldocument.h"

#include <QString>

class SettingsDocument {
public:
    SettingsDocument() = default;
    SettingsDocument(const SettingsDocument&) = delete;
    SettingsDocument& operator=(const SettingsDocument&) = delete;

    // Reads the file; a file that does not parse leaves what was read.
    void load(const QString& path);
    const QString& fileName() const { return m_fileName; }
    void setFileName(const QString& path) { m_fileName = path; }
    // True when the file existed but was refused: it does not parse, nests
    // too deep, or is no regular file.
    bool loadFailed() const { return m_loadFailed; }

    QString value(const QString& key, const QString& defaultValue) const;
    // Changes the document (and marks it dirty) only when the value differs.
    void setValue(const QString& key, const QString& value);
    // Starts an empty document that replaces the file at the next save.
    void clear();
    bool isDirty() const { return m_dirty; }

    // Saves when dirty; true when it saved.
    bool saveIfDirty();
    // Writes the file safely (see safefilereplace); the document stays dirty
    // when that fails.
    bool save();

    const XmlDocument& xml() const { return m_xml; }

private:
    XmlDocument m_xml;
    QString m_fileName;
    bool m_dirty = false;
    bool m_loadFailed = false;
};
