/*
 * Passes reads and writes on to the cached document that the manager opened for the tag. The
 * manager is asked for again at each use, as it is null once the store is gone. Without a
 * document, reads give the default and writes do nothing; with one, changes stay in memory until
 * flush().
 */
#include "settings.h"

#include "settingsdocument.h"
#include "settingsimplmanager.h"

Settings::Settings(const QString& tag)
{
    SettingsImplManager* manager = SettingsImplManager::instance();
    m_document = manager ? manager->open(tag) : nullptr;
}

QString Settings::value(const QString& key, const QString& defaultValue) const
{
    return m_document ? m_document->value(key, defaultValue) : defaultValue;
}

void Settings::setValue(const QString& key, const QString& value, bool notify)
{
    if (!m_document)
        return;
    if (notify) {
        if (SettingsImplManager* manager = SettingsImplManager::instance())
            manager->markChanged(key);
    }
    m_document->setValue(key, value);
}

void Settings::clear()
{
    if (m_document)
        m_document->clear();
}

void Settings::remove()
{
    if (!m_document)
        return;
    if (SettingsImplManager* manager = SettingsImplManager::instance())
        manager->removeTag(m_document->fileName());
    // removeTag has deleted the document, so the pointer must not be kept.
    m_document = nullptr;
}

bool Settings::flush()
{
    // False covers three cases: no document, nothing changed, or a failed save.
    if (!m_document || !m_document->saveIfDirty())
        return false;
    if (SettingsImplManager* manager = SettingsImplManager::instance())
        Q_EMIT manager->asyncEmitTagChanged();
    return true;
}

bool Settings::loadFailed() const
{
    return m_document && m_document->loadFailed();
}
