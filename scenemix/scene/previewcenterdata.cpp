/*
 * Gives the shared preview state its starting values and clears two of its sizes on request.
 */
#include "previewcenterdata.h"

#include "logger.h"
#include "pubfunc.h"
#include "scenemixtuning.h"
#include "scenepictures.h"

PreviewCenterData::PreviewCenterData(QObject* parent)
    : QObject(parent),
      m_canvasSize(scenemix::tuning::kDefaultCanvasWidth, scenemix::tuning::kDefaultCanvasHeight),
      m_previewSize(scenemix::tuning::kDefaultPreviewWidth, scenemix::tuning::kDefaultPreviewHeight),
      m_fps(scenemix::tuning::kDefaultFps),
      m_pictures(new ScenePictures(this))
{
}

void PreviewCenterData::init()
{
    logInfo("PreviewCenterData::init");
}

// Two separate stores: a reader between them sees the frame size cleared and the old canvas size.
// The preview size is kept.
void PreviewCenterData::resetSizes()
{
    m_frameSize.store(QSize(0, 0));
    m_canvasSize.store(QSize(0, 0));
}

QString PreviewCenterData::sceneFilePath()
{
    return QString::fromStdWString(pubfunc::getPreviewSettingFileName());
}
