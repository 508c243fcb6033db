#pragma once
// Helpers of the preview tests: settings windows that answer when the test
// says so (as the real ones do: OK confirms, Cancel or any close discards),
// picture files of one colour, and a window hosting the engine's preview.

#include "basiclayerdata.h"
#include "layerdialogs.h"
#include "sigslot.h"
#include "uibasewindow.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>

#include <memory>
#include <string>
#include <vector>

class PreviewContainer;
class Scenemix;
class UIControl;

namespace scenetest {

class FakeSettingWindow : public UIBaseWindow {
    Q_OBJECT
public:
    FakeSettingWindow(QWidget* parent, BasicLayerData* record, const QString& kind);

    void ok();
    void cancel() { close(); }

    BasicLayerData* const record;
    const QString kind;  // "image", "text", "camera"

signals:
    void confirmed(BasicLayerData* record);
    void discarded(BasicLayerData* record);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool m_answered = false;
};

class FakeDialogs : public LayerDialogs {
public:
    UIBaseWindow* createImageSettingWindow(QWidget* parent, BasicLayerData* record) override;
    UIBaseWindow* createTextEditWindow(QWidget* parent, BasicLayerData* record) override;
    UIBaseWindow* createCameraSettingWindow(QWidget* parent, BasicLayerData* record) override;
    UIBaseWindow* createLayersMgrWindow(QWidget* parent) override;
    void setLayerRows(UIBaseWindow* manager, const QList<LayerRowData>& rows) override;

    // The settings window made last (null once it is gone).
    FakeSettingWindow* last() const { return windows.empty() ? nullptr : windows.back().data(); }

    std::vector<QPointer<FakeSettingWindow>> windows;
    std::vector<QPointer<UIBaseWindow>> managers;
    QList<LayerRowData> rows;
    int rowUpdates = 0;

private:
    FakeSettingWindow* make(QWidget* parent, BasicLayerData* record, const char* kind);
};

// Counts the engine's requests to stop the camera.
struct CameraStops : sigslot::has_slots {
    void onStop() { ++count; }
    int count = 0;
};

// A PNG of one colour in `folder`; its path.
QString writePicture(const std::string& folder, const QString& name, int width, int height, QColor color);

// A window of 800 x 500 whose host control receives the preview.
class PreviewHostWindow {
public:
    PreviewHostWindow();
    ~PreviewHostWindow();
    UIBaseWindow* window() const { return m_window; }
    UIControl* host() const { return m_host; }

private:
    QPointer<UIBaseWindow> m_window;
    UIControl* m_host = nullptr;
};

// The engine's container, once the preview is shown.
PreviewContainer* containerOf(Scenemix& engine);

} // namespace scenetest
