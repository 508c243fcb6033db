/*
 * Holds an XML document in memory and tracks with a dirty flag whether it differs from what was
 * last saved. Changes set the flag, and only a completed save clears it, so a failed save can be
 * tried again.
 */
#include "settingsdocument.h"

#include "logger.h"
#include "paths.h"
#include "safefilereplace.h"
#include "userfolders.h"

#include <QFileInfo>

void SettingsDocument::load(const QString& path)
{
    m_fileName = path;
    m_loadFailed = !m_xml.loadFile(path.toStdWString());
    if (m_loadFailed)
        logWarning("SettingsDocument::load file unusable path=%s error=%s", qUtf8Printable(path),
                   m_xml.loadError().c_str());
}

QString SettingsDocument::value(const QString& key, const QString& defaultValue) const
{
    const std::wstring text = m_xml.get(key.toStdWString());
    // Empty text gives the default too, so a stored empty value cannot be told from an unset one.
    return text.empty() ? defaultValue : QString::fromStdWString(text);
}

void SettingsDocument::setValue(const QString& key, const QString& value)
{
    const std::wstring wideKey = key.toStdWString();
    const std::wstring wideValue = value.toStdWString();
    // Setting the value already held leaves the flag alone, so it causes no file write.
    if (m_xml.get(wideKey) == wideValue)
        return;
    m_xml.set(wideKey, wideValue);
    m_dirty = true;
}

void SettingsDocument::clear()
{
    m_xml.reset();
    // Set even if the document was empty already, so the next save does replace the file.
    m_dirty = true;
}

bool SettingsDocument::saveIfDirty()
{
    return m_dirty && save();
}

bool SettingsDocument::save()
{
    const std::string path = m_fileName.toStdString();
    if (path.empty()) {
        logError("SettingsDocument::save no file name");
        return false;
    }
    const std::string folder = kxplat::dirOfPath(path);
    if (!folder.empty() && !kxplat::makePrivateDirs(folder)) {
        logError("SettingsDocument::save cannot create folder=%s", folder.c_str());
        return false;
    }
    if (!safefilereplace::replaceFile(path, m_xml.saveToString()))
        return false;
    m_dirty = false;
    // The file now holds what this document wrote, so an earlier refusal no longer applies.
    m_loadFailed = false;
    return true;
}
