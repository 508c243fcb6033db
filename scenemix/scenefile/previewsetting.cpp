/*
 * Turns the scene file into layers and back. buildLayersFromFile has the file checked and then
 * loads its layers, or builds the default scene of one game layer; when the keyword filter has to
 * decide, onCheckConfigResult takes the same two ways later. A stored scene that is turned down is
 * first copied under another name. Stored pictures that turn out not to decode are taken out of
 * the scene afterwards. init has to run first, since it makes the check, and saveLayersToFile
 * leaves the file as it is while a time-out's default scene is unchanged.
 */
#include "previewsetting.h"

#include "cmlayer.h"
#include "cmpiclayer.h"
#include "cmtextlayer.h"
#include "logger.h"
#include "picturefile.h"
#include "previewcenterdata.h"
#include "previewconfigcheck.h"
#include "regularfile.h"
#include "safefilereplace.h"
#include "scenedocument.h"
#include "scenegeometry.h"
#include "scenemixtuning.h"
#include "scenepictures.h"
#include "scenetextrules.h"
#include "settings.h"

#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QImage>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

const QString kLayerCountKey = QStringLiteral("config/layers/layersnum");

// Field `index` of a comma-separated value ("x,y", "r,g,b"); 0 when missing or not a number.
unsigned field(const QString& value, int index)
{
    // Text such as "-5" or "1.5" is not an unsigned number and gives 0; field 2 of "255,0,64"
    // gives 64.
    return value.section(QLatin1Char(','), index, index).toUInt();
}

QPoint pointOf(const QString& value)
{
    // The bound comes before the cast, so a huge number cannot turn negative: "70000,20" becomes
    // (65535, 20).
    return QPoint(static_cast<int>(std::min(field(value, 0), 65535u)),
                  static_cast<int>(std::min(field(value, 1), 65535u)));
}

QSize sizeOf(const QString& value)
{
    return QSize(static_cast<int>(std::min(field(value, 0), 65535u)),
                 static_cast<int>(std::min(field(value, 1), 65535u)));
}

int alphaOf(const QString& value)
{
    return static_cast<int>(std::min(value.toUInt(), 100u));
}

} // namespace

PreviewSetting::PreviewSetting(SceneDocument* scene, QObject* parent) : QObject(parent), m_scene(scene) {}

void PreviewSetting::init()
{
    logInfo("PreviewSetting::init");
    // A second call keeps the first check; connecting again would run the slots twice for one
    // signal.
    if (!m_check) {
        m_check = new PreviewConfigCheck(m_scene, this);
        connect(m_check, &PreviewConfigCheck::sigCheckConfig, this, &PreviewSetting::onCheckConfigResult);
        connect(m_scene->center()->pictures(), &ScenePictures::decoded, this, &PreviewSetting::onPictureDecoded);
    }
}

void PreviewSetting::watchStoredPicture(LayerHandle layer, const QString& path)
{
    // The layer's own picture: the one every holder of the path shares.
    const std::shared_ptr<const ScenePicture> picture = m_scene->center()->pictures()->picture(path);
    if (!picture)
        return;
    // A picture already decoded is judged now rather than left waiting for a signal; one still to
    // be decoded is left to onPictureDecoded.
    if (picture->isDecoded()) {
        if (picture->image().isNull())
            leaveOut(layer, path);
        return;
    }
    // The list holds the picture weakly, so waiting here does not keep it in memory once its other
    // holders let go.
    m_storedPictures.push_back({layer, path, picture});
}

void PreviewSetting::onPictureDecoded(const ScenePicture* picture)
{
    if (!picture)
        return;
    // leaveOut emits a signal that runs other code, so the failed entries are copied out first and
    // the walk over m_storedPictures is finished before it is called.
    std::vector<StoredPicture> ended;
    for (auto it = m_storedPictures.begin(); it != m_storedPictures.end();) {
        const std::shared_ptr<const ScenePicture> held = it->picture.lock();
        // Entries for other living pictures stay; those whose picture is gone, and those of this
        // picture, whether it decoded or not, are erased.
        if (held && held.get() != picture) {
            ++it;
            continue;
        }
        if (held && held->image().isNull())
            ended.push_back(*it);
        it = m_storedPictures.erase(it);
    }
    for (const StoredPicture& stored : ended)
        leaveOut(stored.layer, stored.path);
}

void PreviewSetting::leaveOut(LayerHandle handle, const QString& path)
{
    // findLayer gives null for a layer that has left the scene, and the cast gives null for
    // another kind; both end here.
    auto* layer = dynamic_cast<CMPicLayer*>(m_scene->findLayer(handle));
    // Not when the user has given the layer another picture meanwhile.
    if (!layer || layer->isDeleted() || layer->path() != path)
        return;
    logWarning("PreviewSetting::onPictureDecoded picture left out, it does not decode path=%s",
               qUtf8Printable(path));
    // The preview takes its item away with the layer; without an item the
    // layer goes alone.
    if (QObject* item = m_scene->itemOfLayer(handle))
        Q_EMIT m_scene->sigDeleteLayerItem(item);
    // The signal may already have had the layer marked deleted through its item, so marking and
    // counting the change are done only if it is still unmarked.
    if (!layer->isDeleted()) {
        layer->markDeleted();
        m_scene->noteChange();
    }
}

void PreviewSetting::keepStoredSceneAside(const char* reason)
{
    // buildLayersFromFile clears the flag, so one build makes at most one attempt: a file that
    // failed to load and also lacks a layer count is copied under the first reason.
    if (std::exchange(m_keptAside, true))
        return;
    const std::string path = QFile::encodeName(PreviewCenterData::sceneFilePath()).toStdString();
    std::string content;
    const kxplat::RegularFileStatus status = kxplat::readRegularFile(path, content);
    if (status != kxplat::RegularFileStatus::Ok) {
        if (status != kxplat::RegularFileStatus::Missing)
            logWarning("PreviewSetting::buildLayersFromFile stored scene not kept (%s): %s path=%s", reason,
                       kxplat::regularFileStatusText(status), path.c_str());
        return;
    }
    // An empty file is not copied, which would replace an earlier copy by nothing.
    if (content.empty())
        return;
    const std::string kept = path + ".broken";
    if (safefilereplace::replaceFile(kept, content))
        logWarning("PreviewSetting::buildLayersFromFile stored scene kept as %s (%s)", kept.c_str(), reason);
}

void PreviewSetting::buildLayersFromFile()
{
    logInfo("PreviewSetting::buildLayersFromFile");
    m_keepStoredScene = false;
    m_keptAside = false;
    // Copied before the check, as the scene built next may be saved over the file.
    if (Settings(PreviewCenterData::sceneFilePath()).loadFailed())
        keepStoredSceneAside("the file is unusable");
    switch (m_check->checkConfigValid()) {
    // onCheckConfigResult builds the layers and may already have run inside checkConfigValid, so
    // nothing may be built here. sigLoadFromConfigFinished follows this way alone; with the other
    // verdicts the building is over when this method returns.
    case PreviewConfigCheck::Pending: return;
    case PreviewConfigCheck::Unusable:
        logWarning("PreviewSetting::buildLayersFromFile stored scene breaks a limit; default scene");
        keepStoredSceneAside("it breaks a limit of the scene model");
        addBasicLayersToContainer();
        return;
    default: loadLayersToContainer(); return;
    }
}

void PreviewSetting::onCheckConfigResult(bool ret)
{
    logInfo("PreviewSetting::onCheckConfigResult ret=%d", ret ? 1 : 0);
    if (ret) {
        loadLayersToContainer();
    } else {
        keepStoredSceneAside(m_check->lastVerdictTimedOut() ? "the keyword check timed out" : "a text was rejected");
        addBasicLayersToContainer();
        if (m_check->lastVerdictTimedOut()) {
            logWarning("PreviewSetting::onCheckConfigResult keyword check timed out; the scene file is kept");
            m_keepStoredScene = true;
            // Taken after the default layer joined, since adding it counts as a change: if the
            // count is 7 here, a save at 7 leaves the file and a save at 8 writes it.
            if (m_scene->isOpen())
                m_changesAtBuild = m_scene->changeCount();
        }
    }
    Q_EMIT sigLoadFromConfigFinished();
}

QSizeF PreviewSetting::applyPreviewSize()
{
    const QSize canvas = m_scene->center()->canvasSize();
    const QSizeF preview(scenegeometry::previewSizeFor(canvas.width(), canvas.height()));
    // Set before layers are added, because their stored positions and sizes are given in this
    // size.
    m_scene->setPreviewSize(preview);
    return preview;
}

void PreviewSetting::addDefaultGameLayer(const QSizeF& preview)
{
    m_scene->addGameVideoLayer(QPoint(0, 0), true, preview.toSize(), 100, QString());
}

void PreviewSetting::addBasicLayersToContainer()
{
    if (!m_scene->isOpen()) {
        logError("PreviewSetting::_addBasicLayersToContainer Container is null, can not load layers.");
        return;
    }
    const QSizeF preview = applyPreviewSize();
    logInfo("PreviewSetting::_addBasicLayersToContainer Container width=%d, height=%d",
            static_cast<int>(preview.width()), static_cast<int>(preview.height()));
    addDefaultGameLayer(preview);
}

void PreviewSetting::loadLayersToContainer()
{
    if (!m_scene->isOpen()) {
        logError("PreviewSetting::_loadLayersToContainer Container is null, can not load layers.");
        return;
    }
    const QString scenePath = PreviewCenterData::sceneFilePath();
    const QFileInfo sceneFile(scenePath);
    // A missing file, an empty one and one that plainly holds 0 layers lead to the default scene
    // with no copy made here; a count that is absent or unreadable may hide a scene worth keeping.
    const bool fileMissing = !sceneFile.exists();
    const bool fileEmpty = !fileMissing && sceneFile.size() == 0;
    Settings store(scenePath);
    const QString count = store.value(kLayerCountKey, QString());
    const QSizeF preview = applyPreviewSize();
    logInfo("PreviewSetting::_loadLayersToContainer Container width=%d, height=%d", static_cast<int>(preview.width()),
            static_cast<int>(preview.height()));
    bool countRead = false;
    // "abc" gives 0 with countRead false, "0" gives 0 with it true; a larger count is cut to the
    // limit, the same one the check walked.
    const unsigned layers = std::min<unsigned>(count.toUInt(&countRead), scenemix::tuning::kMaxSceneLayers);
    if (layers == 0) {
        if (fileMissing) {
            logInfo("PreviewSetting::_loadLayersToContainer no scene file; default scene path=%s",
                    qUtf8Printable(scenePath));
        } else if (fileEmpty) {
            logWarning("PreviewSetting::_loadLayersToContainer scene file is empty; default scene");
        } else if (count.isEmpty()) {
            logWarning("PreviewSetting::_loadLayersToContainer scene file has no layer count; default scene");
            keepStoredSceneAside("it has no layer count");
        } else if (!countRead) {
            logWarning("PreviewSetting::_loadLayersToContainer layer count unreadable count=%s; default scene",
                       qUtf8Printable(count.left(32)));
            keepStoredSceneAside("its layer count does not read");
        } else {
            logInfo("PreviewSetting::_loadLayersToContainer scene file holds no layers; default scene");
        }
        addDefaultGameLayer(preview);
        store.flush();
        return;
    }
    const bool fullScene = m_scene->center()->fullScene();
    m_storedPictures.clear();
    for (unsigned i = 0; i < layers; ++i) {
        const QString prefix = QStringLiteral("config/layers/layer%1").arg(i);
        const auto value = [&](const char* name) {
            return store.value(QStringLiteral("%1/%2").arg(prefix, QLatin1String(name)));
        };
        switch (value("type").toUInt()) {
        case CMLayer::TypePicture: {
            if (!fullScene)
                break;
            // The header is enough to know; the layer decodes the picture elsewhere.
            const QString path = value("path");
            if (readPictureSize(path).isEmpty()) {
                logWarning("PreviewSetting::_loadLayersToContainer picture skipped path=%s", qUtf8Printable(path));
                break;
            }
            const CMPicLayer* layer =
                m_scene->addImageLayer(path, value("caneditsize").toUInt() > 0, pointOf(value("pos")),
                                       value("combine").toInt() != 0, sizeOf(value("size")), alphaOf(value("alpha")),
                                       value("name"));
            // Comes after the layer has joined the scene: a picture already known not to decode
            // takes it out at once, and leaveOut finds it by its handle.
            watchStoredPicture(layer->handle(), path);
            break;
        }
        case CMLayer::TypeText: {
            if (!fullScene)
                break;
            QFont font;
            const QString stored = value("fontfamily");
            const QString family = scenetext::storedFontFamily(stored);
            if (family != stored)
                logWarning("PreviewSetting::_loadLayersToContainer text layer %u names no family (%d characters); "
                           "drawn in %s",
                           i, static_cast<int>(stored.size()), qUtf8Printable(family));
            font.setFamily(family);
            // setPointSize accepts positive sizes alone, so 0 or text that is no number leaves the
            // font's default size.
            if (const unsigned size = value("fontsize").toUInt(); size > 0)
                font.setPointSize(static_cast<int>(std::min(size, scenemix::tuning::kMaxFontPointSize)));
            font.setBold(value("fontblod").toUInt() != 0);
            font.setItalic(value("fontitalic").toUInt() != 0);
            font.setUnderline(value("fontunderline").toUInt() != 0);
            const QString color = value("fontcolor");
            // "300,0" gives red 255, green 0 and blue 0: a value too large is bounded and a
            // missing field reads as 0.
            const QColor textColor(static_cast<int>(std::min(field(color, 0), 255u)),
                                   static_cast<int>(std::min(field(color, 1), 255u)),
                                   static_cast<int>(std::min(field(color, 2), 255u)), 255);
            m_scene->addTextLayer(font, textColor, CMTextLayer::textFromFile(value("text")), pointOf(value("pos")),
                                    value("combine").toInt() != 0, value("name"));
            break;
        }
        case CMLayer::TypeCamera: {
            if (!fullScene)
                break;
            const QSize capture(value("devicewidth").toInt(), value("deviceheight").toInt());
            // The document returns its existing camera layer when it has one, so a second stored
            // camera adds none.
            m_scene->addCameraLayer(pointOf(value("pos")), value("combine").toInt() != 0, sizeOf(value("size")),
                                      alphaOf(value("alpha")), value("device"), capture, value("name"), false,
                                      value("keyColor").toUInt(), value("sensitivity").toFloat(),
                                      value("blend").toFloat());
            break;
        }
        case CMLayer::TypeGame:
            // Game layers are built without a full scene too, the one kind that is.
            m_scene->addGameVideoLayer(pointOf(value("pos")), value("combine").toInt() != 0, sizeOf(value("size")),
                                         alphaOf(value("alpha")), value("name"));
            break;
        default: break;
        }
    }
    store.flush();
}

void PreviewSetting::saveLayersToFile()
{
    logInfo("PreviewSetting::saveLayersToFile");
    PreviewCenterData* center = m_scene->center();
    if (!center->layersEditable() || !m_scene->isOpen())
        return;
    // Deletion happens on this thread only, so the layers stay valid.
    const std::vector<CMLayer*> layers = m_scene->layers();
    // An empty list writes nothing, so the stored scene survives a save made before layers were
    // built.
    if (layers.empty())
        return;
    if (m_keepStoredScene) {
        if (m_scene->changeCount() == m_changesAtBuild) {
            logInfo("PreviewSetting::saveLayersToFile scene unchanged since the keyword check timed out: file kept");
            return;
        }
        m_keepStoredScene = false;
    }
    Settings store(PreviewCenterData::sceneFilePath());
    // A new document replaces the file only once it is complete.
    store.clear();
    const QSizeF preview = m_scene->previewSize();
    store.setValue(QStringLiteral("config/layers/parentwidth1"), QString::number(preview.width(), 'g'));
    store.setValue(QStringLiteral("config/layers/parentheight1"), QString::number(preview.height(), 'g'));
    int saved = 0;
    const bool fullScene = center->fullScene();
    for (CMLayer* layer : layers) {
        if (layer->isDeleted() || (!fullScene && layer->layerType() != CMLayer::TypeGame))
            continue;
        // The number moves on only after a successful save, so the stored layers have no gaps: of
        // three layers with the middle one deleted, the last is written as layer1 and the count is
        // 2.
        if (layer->save(QStringLiteral("config/layers/layer%1").arg(saved), store))
            ++saved;
    }
    store.setValue(kLayerCountKey, QString::number(saved));
    if (!store.flush())
        logError("PreviewSetting::saveLayersToFile scene file not written");
}
