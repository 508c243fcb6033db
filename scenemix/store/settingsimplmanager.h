#pragma once
// The process's settings store: one cached document per file, opened by tag
// ("preview" for the scene file) or by absolute path. Documents stay cached,
// with their unsaved changes, until removed or until the store goes at
// library unload. GUI thread only.

#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

class SettingsDocument;

class SettingsImplManager : public QObject {
    Q_OBJECT
public:
    // The single store, created on first use; null once the library unloads.
    static SettingsImplManager* instance();
    // An absolute path unchanged; "preview" the scene file; otherwise empty.
    static QString getFilenameForTag(const QString& tag);

    ~SettingsImplManager() override;

    SettingsDocument* open(const QString& tag);
    // Drops the cached document and deletes its file.
    void removeTag(const QString& tag);
    // Records that a key under its first two path elements changed.
    void markChanged(const QString& key);
    QSet<QString> changedPrefixes() const { return m_changed; }

signals:
    // Emitted after a save; the notification runs on a later turn of the event loop.
    void asyncEmitTagChanged();

private slots:
    void on_asyncEmitTagChanged();

private:
    SettingsImplManager();

    QMap<QString, SettingsDocument*> m_documents;
    QSet<QString> m_changed;
};
