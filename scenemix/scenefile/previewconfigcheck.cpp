/*
 * Judges the stored scene in two stages. checkConfigValid walks the layers in the file and settles
 * the verdict itself when a limit is broken or there are no texts; otherwise startWordCheck starts
 * the timer, gives the texts task ids and asks the engine about them. Answers strike their ids
 * from m_pendingTasks, and the first rejection, the last answer or the time-out leads to finish,
 * which emits the verdict.
 */
#include "previewconfigcheck.h"

#include "cmlayer.h"
#include "iscenemix.h"
#include "logger.h"
#include "previewcenterdata.h"
#include "pubfunc.h"
#include "scenedocument.h"
#include "scenemixtuning.h"
#include "scenetextrules.h"
#include "settings.h"

#include <QTimer>

#include <algorithm>

namespace {

constexpr int kMaxGameLayers = 1;

} // namespace

PreviewConfigCheck::PreviewConfigCheck(SceneDocument* scene, QObject* parent)
    : QObject(parent), m_scene(scene), m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    m_timer->setInterval(scenemix::tuning::kFilterWordTimeoutMs);
    // With no scene no answer can arrive, so a pending check ends by the time-out.
    if (m_scene)
        connect(m_scene, &SceneDocument::sigFilterWordResult, this, &PreviewConfigCheck::onFilterWordResult);
    connect(m_timer, &QTimer::timeout, this, &PreviewConfigCheck::onCheckFilterWordTimeOut);
}

int PreviewConfigCheck::checkConfigValid()
{
    logInfo("PreviewConfigCheck::checkConfigValid");
    Settings store(PreviewCenterData::sceneFilePath());
    const unsigned count = store.value(QStringLiteral("config/layers/layersnum")).toUInt();
    // A count of 0 passes here; the loader then builds the default scene.
    if (count < 1)
        return Usable;
    const bool userPictures = m_scene && m_scene->center()->userPicturesAllowed();
    int games = 0;
    QStringList texts;
    const unsigned layers = std::min<unsigned>(count, scenemix::tuning::kMaxSceneLayers);
    for (unsigned i = 0; i < layers; ++i) {
        const QString prefix = QStringLiteral("config/layers/layer%1").arg(i);
        const auto key = [&](const char* name) { return QStringLiteral("%1/%2").arg(prefix, QLatin1String(name)); };
        switch (store.value(key("type")).toUInt()) {
        case CMLayer::TypePicture:
            // Qt resource paths begin with a colon, so ":/a.png" passes where user pictures are
            // barred and "C:/a.png" does not.
            if (!userPictures && !store.value(key("path")).startsWith(QLatin1Char(':')))
                return Unusable;
            break;
        case CMLayer::TypeText: {
            // Any family: the machine draws one it lacks in a face of its kind.
            if (!scenetext::fontSizes().contains(store.value(key("fontsize"))))
                return Unusable;
            const QString text = store.value(key("text"));
            // 30 passes and 31 does not; size() counts UTF-16 units, so a character outside the
            // basic plane counts as two.
            if (text.size() > scenetext::kMaxTextChars)
                return Unusable;
            texts << text;
            break;
        }
        case CMLayer::TypeGame: ++games; break;
        default: break;
        }
    }
    if (games > kMaxGameLayers)
        return Unusable;
    if (texts.isEmpty())
        return Usable;
    if (texts.size() > scenemix::tuning::kMaxTextLayers)
        return Unusable;
    // The answers may all arrive inside this call, so sigCheckConfig can be emitted before Pending
    // is returned.
    startWordCheck(texts);
    return Pending;
}

void PreviewConfigCheck::startWordCheck(const QStringList& texts)
{
    m_timer->stop();
    m_timer->start();
    m_timedOut = false;
    // Every text is checked; all ids are known before the first request
    // goes out, since an answer may come back inside the emission.
    QList<std::pair<std::string, QString>> requests;
    m_pendingTasks.clear();
    for (const QString& text : texts) {
        const std::string taskId = pubfunc::createGUID();
        m_pendingTasks.insert(QString::fromStdString(taskId));
        requests.append({taskId, text});
    }
    KxVelvane::IScenemix* engine = m_scene ? m_scene->engine() : nullptr;
    for (const auto& [taskId, text] : requests) {
        // With three texts and the second rejected inside the emission, finish empties the set, so
        // the third is not sent.
        if (!m_pendingTasks.contains(QString::fromStdString(taskId)))
            break;  // already decided
        if (engine)
            engine->sigCheckFilterWord(taskId, text.toStdWString());
    }
}

void PreviewConfigCheck::onFilterWordResult(std::string taskId, bool bValid)
{
    logInfo("PreviewConfigCheck::onFilterWordResult taskId=%s, valid=%d", taskId.c_str(), bValid ? 1 : 0);
    // A result for another check, or after the time-out, changes nothing.
    if (!m_pendingTasks.remove(QString::fromStdString(taskId)))
        return;
    if (!bValid)
        finish(false, false);
    else if (m_pendingTasks.isEmpty())
        finish(true, false);
}

void PreviewConfigCheck::onCheckFilterWordTimeOut()
{
    logInfo("PreviewConfigCheck::onCheckFilterWordTimeOut");
    if (m_pendingTasks.isEmpty())
        return;
    finish(false, true);
}

void PreviewConfigCheck::finish(bool valid, bool timedOut)
{
    // The state is settled before the emission: a receiver reads lastVerdictTimedOut, and a late
    // answer finds no id to remove.
    m_timer->stop();
    m_pendingTasks.clear();
    m_timedOut = timedOut;
    Q_EMIT sigCheckConfig(valid);
}
