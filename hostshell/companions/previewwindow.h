#pragma once
// The live preview of the composed scene: the broadcast facade draws into
// the window's content control. Closing the window takes the preview out
// of that control before the control goes. GUI thread only.

#include "basethemewindow.h"

class CastkitProxy;
class DataCenter;
class UIControl;

class PreviewWindow : public BaseThemeWindow {
    Q_OBJECT
public:
    explicit PreviewWindow(QWidget* parent = nullptr);
    ~PreviewWindow() override;

    static UIBaseWindow* creatorOfPreviewWindow(UIBaseWindow* parent);
    // Built from its layout without parent; null when that fails.
    static PreviewWindow* create();
    // Records the window as shown and has the facade show the preview in it.
    void init(DataCenter* dataCenter, CastkitProxy* castkitProxy);

    UIControl* previewContentControl() const { return m_previewContentControl; }

protected:
    void ui_setup() override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Set by init; null before.
    DataCenter* m_dataCenter = nullptr;
    CastkitProxy* m_castkitProxy = nullptr;
    UIControl* m_previewContentControl = nullptr;
    bool m_previewShown = false;
};
