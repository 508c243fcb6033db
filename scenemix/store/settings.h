#pragma once
// A handle to one cached settings document: text values by key, written
// back safely on flush(). A plain value; it neither owns nor frees the
// document. GUI thread only.

#include <QString>

class SettingsDocument;

class Settings {
public:
    // Opens the tag ("preview" or an absolute path) in the process's store.
    explicit Settings(const QString& tag);

    bool isNull() const { return m_document == nullptr; }
    // The default when the handle is null or the value empty.
    QString value(const QString& key, const QString& defaultValue = QString()) const;
    // With notify, the key's prefix is marked changed first.
    void setValue(const QString& key, const QString& value, bool notify = true);
    // Starts an empty document: the file is replaced by what is written
    // before the next flush, and left alone until then.
    void clear();
    // Drops the cached document and deletes the file; the handle becomes null.
    void remove();
    // Saves when the document holds changes; true when it saved.
    bool flush();
    // True when the file existed but was refused: it does not parse, nests
    // too deep, or is no regular file.
    bool loadFailed() const;

private:
    SettingsDocument* m_document;
};
