/*
 * Creates the single settings store on first use, caches one document per file name, and deletes
 * the store with its documents at unload. Tags are resolved to file names first, so "preview" and
 * the absolute path it stands for share a document. Changed key prefixes gather in a set, which a
 * queued slot empties after a save.
 */
#include "settingsimplmanager.h"

#include "logger.h"
#include "pubfunc.h"
#include "settingsdocument.h"

#include <QDir>
#include <QFile>

#include <atomic>

namespace {

std::atomic<SettingsImplManager*> g_manager{nullptr};
std::atomic<bool> g_destroyed{false};

// Deletes the store when the library unloads.
struct ManagerReaper {
    ~ManagerReaper()
    {
        // Raised before the store is deleted, so that a call to instance() from then on gets null
        // instead of creating a second store.
        g_destroyed.store(true);
        delete g_manager.exchange(nullptr);
    }
} g_reaper;

} // namespace

SettingsImplManager* SettingsImplManager::instance()
{
    if (g_destroyed.load())
        return nullptr;
    SettingsImplManager* current = g_manager.load(std::memory_order_acquire);
    if (current)
        return current;
    auto* created = new SettingsImplManager;
    // On failure the exchange puts the winner's pointer into current, which is what gets returned
    // below.
    if (g_manager.compare_exchange_strong(current, created, std::memory_order_acq_rel))
        return created;
    delete created;  // another thread won
    return current;
}

SettingsImplManager::SettingsImplManager()
{
    connect(this, &SettingsImplManager::asyncEmitTagChanged, this, &SettingsImplManager::on_asyncEmitTagChanged,
            Qt::QueuedConnection);
}

SettingsImplManager::~SettingsImplManager()
{
    // Unsaved changes are not written at unload.
    qDeleteAll(m_documents);
}

QString SettingsImplManager::getFilenameForTag(const QString& tag)
{
    if (QDir::isAbsolutePath(tag))
        return tag;
    if (tag == QLatin1String("preview"))
        return QString::fromStdWString(pubfunc::getPreviewSettingFileName());
    logError("getFilenameForTag %s is not an valid tag name.", qUtf8Printable(tag));
    return QString();
}

SettingsDocument* SettingsImplManager::open(const QString& tag)
{
    const QString fileName = getFilenameForTag(tag);
    if (SettingsDocument* cached = m_documents.value(fileName))
        return cached;
    auto* document = new SettingsDocument;
    if (!fileName.isEmpty() && QFile::exists(fileName))
        document->load(fileName);
    // Set here as well because load() is skipped for a file that does not exist yet. An unknown
    // tag gives an empty name: its document works in memory, but save() refuses it.
    document->setFileName(fileName);
    m_documents.insert(fileName, document);
    return document;
}

void SettingsImplManager::removeTag(const QString& tag)
{
    const QString fileName = getFilenameForTag(tag);
    // take() removes the entry before the delete, leaving no dangling pointer in the cache. For a
    // file that is not cached it gives null, which delete ignores, and the file is still removed.
    delete m_documents.take(fileName);
    if (!fileName.isEmpty())
        QFile::remove(fileName);
}

void SettingsImplManager::markChanged(const QString& key)
{
    const int first = key.indexOf(QLatin1Char('/'));
    const int second = first < 0 ? -1 : key.indexOf(QLatin1Char('/'), first + 1);
    // For "a/b/c" the slashes are at 1 and 3, so "a/b" is recorded. A key with fewer than two
    // slashes, such as "a/b", records nothing.
    if (second > 0)
        m_changed.insert(key.left(second));
}

void SettingsImplManager::on_asyncEmitTagChanged()
{
    // No observer of key prefixes exists in the engine: the pass only forgets them.
    m_changed.clear();
}
