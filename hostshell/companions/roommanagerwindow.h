#pragma once
// The room's keyword filter: a switch and the list of filtered words,
// separated by "|". The window shows what the platform last reported, asks
// for both when it opens and sends both back on "ok". Without a room
// nothing is asked or sent. GUI thread only.

#include "basethemewindow.h"

class DataCenter;
class ServerCommu;
class ServerEvent;
class UICheckBoxControl;
class UITextEditControlEx;

class RoomManagerWindow : public BaseThemeWindow {
    Q_OBJECT
public:
    explicit RoomManagerWindow(QWidget* parent = nullptr);
    ~RoomManagerWindow() override;

    static UIBaseWindow* creatorOfRoomManagerWindow(UIBaseWindow* parent);
    // Built from its layout without parent; null when that fails.
    static RoomManagerWindow* create();
    // Wires the replies, records the window as shown, shows the stored
    // state and asks the platform for the current one.
    void init(DataCenter* dataCenter, ServerCommu* serverCommu, ServerEvent* serverEvent);

    UICheckBoxControl* keyWordCheckBox() const { return m_openKeyWordCheckBox; }
    UITextEditControlEx* keyWordTextEdit() const { return m_keywordTextEdit; }

public slots:
    void on_sigQueryKeyWordListResp();
    void on_sigQueryKeyWordSwitchResp();
    void on_okButton_clicked();
    void on_cancelButton_clicked();

protected:
    void ui_setup() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void showStoredState();

    // Set by init; null before.
    DataCenter* m_dataCenter = nullptr;
    ServerCommu* m_serverCommu = nullptr;
    UICheckBoxControl* m_openKeyWordCheckBox = nullptr;
    UITextEditControlEx* m_keywordTextEdit = nullptr;
};
