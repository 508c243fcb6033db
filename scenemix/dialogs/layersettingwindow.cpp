/*
 * Gives a settings dialog's record its single answer. confirm() marks the window answered before
 * it emits and closes, so the aboutToClose handler does not discard the record as well. Cancel
 * merely closes, and the discard then comes from that handler, as for any other way of closing.
 */
#include "layersettingwindow.h"

#include "basiclayer.h"
#include "basiclayerdata.h"
#include "uibuttoncontrol.h"
#include "uichildlookup.h"

LayerSettingWindow::LayerSettingWindow(QWidget* parent)
    : BaseThemeWindow(parent)
{
    connect(this, &UIWindow::aboutToClose, this, &LayerSettingWindow::on_aboutToClose);
}

LayerSettingWindow::~LayerSettingWindow() = default;

void LayerSettingWindow::ui_setup()
{
    BaseThemeWindow::ui_setup();
    if (auto* button = findRequiredChild<UIButtonControl>(this, QStringLiteral("okButton")))
        connect(button, &UIButtonControl::clicked, this, &LayerSettingWindow::onOk);
    if (auto* button = findRequiredChild<UIButtonControl>(this, QStringLiteral("cancelButton")))
        connect(button, &UIButtonControl::clicked, this, &LayerSettingWindow::onCancel);
}

bool LayerSettingWindow::takeRecord(BasicLayerData* data, int type, SceneDocument* scene)
{
    // The order matters: the record's fields are read only once it is known to be non-null, and
    // the scene is asked last.
    const bool usable = data && data->type == type && data->layer && scene && scene->hasLayerItem(data->layer);
    if (!usable) {
        // Nothing was handed over that could be answered.
        m_answered = true;
        close();
        return false;
    }
    m_data = data;
    m_scene = scene;
    return true;
}

void LayerSettingWindow::confirm()
{
    if (m_answered)
        return;
    // Set before the signal, so that a slot which closes this window cannot cause a second answer.
    m_answered = true;
    Q_EMIT confirmed(m_data);
    close();
}

void LayerSettingWindow::onCancel()
{
    close();
}

void LayerSettingWindow::on_aboutToClose()
{
    if (m_answered)
        return;
    m_answered = true;
    beforeDiscard();
    Q_EMIT discarded(m_data);
}
