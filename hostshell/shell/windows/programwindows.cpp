/*
 * Builds windows on demand for the login and live logic and keeps them in guarded pointers that
 * turn null once a window is destroyed. The usual path of a show call is to reuse the window if
 * its pointer still holds, otherwise to create it and set it up, and then to show it. A window
 * being set up can report its own state and lead back into this code, so the live part marks what
 * it is making and turns such nested calls away. Both parts hold the core objects by reference, so
 * those must outlive them.
 */
#include "programwindows.h"

#include "coreobjects.h"
#include "livemainwindow.h"
#include "loginlogic.h"
#include "loginwindowex.h"

#include "datacenter.h"

#include "logger.h"
#include "tipmessagewindow.h"
#include "uimenu.h"
#include "windowplacement.h"

#include <QCoreApplication>
#include <QPointer>

#include <map>
#include <set>

namespace {

class ProgramLoginWindows : public LoginLogicWindows {
public:
    explicit ProgramLoginWindows(const CoreObjects& core) : m_core(core) {}
    // A window still open goes with the layer, before what it points at.
    ~ProgramLoginWindows() override { delete m_window; }

    void showLoginWindow() override
    {
        if (!m_window) {
            m_window = LoginWindowEx::create(nullptr);
            if (!m_window) {
                // Nothing to log in with: the program ends as when the
                // window is closed before a login.
                logError("ProgramLoginWindows::showLoginWindow the login window cannot be built");
                // Queued, so the slot runs from the event loop after this call has returned, and
                // the login logic is not entered again while it is still asking for its window.
                QMetaObject::invokeMethod(m_core.loginLogic, &LoginLogic::on_loginWindow_aboutToWindow,
                                          Qt::QueuedConnection);
                return;
            }
            m_window->init(m_core.dataCenter, m_core.serverCommu);
            m_window->centerWindow();
            // Connected only when a window is made: doing it at each show would add a further
            // connection, and one close would then reach the logic several times.
            QObject::connect(m_window, &UIWindow::aboutToClose, m_core.loginLogic,
                             &LoginLogic::on_loginWindow_aboutToWindow);
        }
        m_window->showActive();
    }

    bool hasLoginWindow() const override { return !m_window.isNull(); }

    void autoLogin() override
    {
        // Does not make a window: without a preceding showLoginWindow, or after the window is
        // gone, the request is dropped.
        if (m_window)
            m_window->autoLogin();
    }

    void popupTrayMenu(const QString& menuFile, QObject* receiver) override
    {
        UIMenu* menu = UIMenu::createFromFile(menuFile, receiver);
        if (menu)
            menu->popup();
    }

private:
    const CoreObjects& m_core;
    QPointer<LoginWindowEx> m_window;
};

class ProgramLiveWindows : public LiveLogicWindows {
public:
    ProgramLiveWindows(const CoreObjects& core, const CompanionWindowMakers& makers) : m_core(core), m_makers(makers) {}
    // Windows still open go with the layer, before what they point at; the
    // main window's children (its tips, the about window) go with it.
    ~ProgramLiveWindows() override
    {
        // The net test window may belong to the video settings window. Whichever goes first, the
        // guarded pointer of one already destroyed reads null, and deleting null does nothing.
        for (auto& companion : m_companions)
            delete companion.second;
        // Without a main window to go with, it was made without a parent.
        delete m_settingsTip;
        delete m_chatWindow;
        delete m_mainWindow;
    }

    void showMainWindow() override
    {
        if (!m_mainWindow) {
            m_mainWindow = LiveMainWindow::create();
            if (!m_mainWindow) {
                logError("ProgramLiveWindows::showMainWindow the main window cannot be built");
                return;
            }
            m_mainWindow->initWidgets(m_core.dataCenter, m_core.serverCommu, m_core.liveLogic, m_core.castkitProxy);
            m_mainWindow->centerWindow();
        }
        m_mainWindow->showActive();
    }

    bool hasMainWindow() const override { return !m_mainWindow.isNull(); }

    void closeMainWindow() override
    {
        if (!m_mainWindow)
            return;
        // Set before close(), which runs the window's close handling at once and would otherwise
        // still find the old value.
        m_mainWindow->setAllowClose(true);
        m_mainWindow->close();
    }

    void createChatWindow() override
    {
        // m_chatWindow is assigned only after the maker returns, so during the making it is still
        // null; the flag stops a nested call from building a second chat window.
        if (m_chatWindow || m_makingChat)
            return;
        m_makingChat = true;
        m_chatWindow = make(m_makers.chatWindow, "chat", nullptr);
        m_makingChat = false;
        if (m_chatWindow)
            m_chatWindow->hide();
    }

    void setChatWindowVisible(bool visible) override
    {
        // Showing never creates the chat window: once it has been closed and destroyed,
        // createChatWindow must run again before this has an effect.
        if (!m_chatWindow)
            return;
        if (visible) {
            windowplacement::openClear(m_chatWindow);
            m_chatWindow->showActive();
            // Set up, it recorded itself hidden.
            m_core.dataCenter->setWindowShowStatus(Data::ChatWindow, true);
        } else
            m_chatWindow->hide();
    }

    void closeChatWindow() override
    {
        if (m_chatWindow)
            m_chatWindow->close();
    }

    void showCompanionWindow(Data::WindowType type, bool show) override
    {
        // The guard is per type and covers hiding too. Example: showing the preview inserts
        // PreviewWindow, its init may call back with the same type and returns here, then the
        // outer call stores the window and shows it. A nested call for another type goes through.
        if (m_making.count(type))
            return;  // a window setting itself up reports itself shown
        // This reference stays in use while the maker runs. Nested calls and the net test case may
        // add entries meanwhile; std::map keeps references to existing entries valid, which a
        // container that moves its elements would not.
        QPointer<UIBaseWindow>& window = m_companions[type];
        if (!show) {
            if (window)
                window->close();
            return;
        }
        if (!window) {
            // Set up, a window records itself as shown, which comes back
            // here before it is kept: it is made once and shown below.
            m_making.insert(type);
            switch (type) {
            case Data::VideoSettingsWindow:
                window = make(m_makers.videoSettingWindow, "video settings", nullptr);
                break;
            case Data::PreviewWindow:
                window = make(m_makers.previewWindow, "preview", nullptr);
                break;
            case Data::RoomManagerWindow:
                window = make(m_makers.roomManagerWindow, "room manager", nullptr);
                break;
            case Data::NetTestWindow:
                // The lookup gives null when no video settings window is open, and the net test
                // window is then made without a parent.
                window = make(m_makers.netTestWindow, "net test", m_companions[Data::VideoSettingsWindow].data());
                break;
            // Types without a maker here, such as ChatWindow, leave the pointer null, and the call
            // ends at the test after the switch.
            default:
                break;
            }
            m_making.erase(type);
        }
        if (!window)
            return;
        if (type == Data::NetTestWindow) {
            window->showModalAsync(true, true);
        } else {
            // While a desktop live keeps its bars on top: not under them.
            windowplacement::openClear(window);
            window->showActive();
        }
    }

    void showAboutWindow() override
    {
        // If it went with an earlier main window, the pointer is null by now and a new one is made
        // for the current main window.
        if (!m_aboutWindow)
            m_aboutWindow = make(m_makers.aboutWindow, "about", m_mainWindow);
        if (m_aboutWindow)
            m_aboutWindow->showModalAsync(true, true);
    }

    void showLivingTip() override
    {
        if (!m_livingTip) {
            m_livingTip = TipMessageWindow::createWindow(m_mainWindow);
            if (!m_livingTip)
                return;
            // Texts are set once, when the tip is built; later calls show the same tip again while
            // it exists.
            m_livingTip->setContent(QCoreApplication::translate("LiveLogic", "you are living now"),
                                    QCoreApplication::translate("LiveLogic", "please stop the live before quit"),
                                    false, QCoreApplication::translate("LiveLogic", "live tip"));
        }
        m_livingTip->showModalAsync(true, true);
    }

    void showSettingsNotSavedTip() override
    {
        if (!m_settingsTip) {
            // The parent is the main window of this moment, possibly null. A tip made without one
            // stays parentless even if a main window appears later.
            m_settingsTip = TipMessageWindow::createWindow(m_mainWindow);
            if (!m_settingsTip) {
                logError("ProgramLiveWindows::showSettingsNotSavedTip the tip cannot be built");
                return;
            }
            const QString text = QCoreApplication::translate(
                "LiveLogic", "the settings could not be saved, please check the disk space or the folder permissions");
            m_settingsTip->setContent(text, QString(), false, QCoreApplication::translate("LiveLogic", "live tip"));
        }
        m_settingsTip->showModalAsync(true, true);
    }

private:
    // Returns null for two causes and logs them differently: a missing maker gives one warning per
    // kind, a failed build gives an error each time. With no preview maker, the first request
    // inserts "preview" into m_missing and warns; the second finds it there and stays silent.
    UIBaseWindow* make(const CompanionWindowMakers::Maker& maker, const char* what, UIBaseWindow* parent)
    {
        if (!maker) {
            // Once per kind: the window is not part of this build.
            if (m_missing.insert(what).second)
                logWarning("ProgramLiveWindows the %s window is not part of this program", what);
            return nullptr;
        }
        UIBaseWindow* window = maker(m_core, parent);
        if (!window)
            logError("ProgramLiveWindows the %s window cannot be built", what);
        return window;
    }

    const CoreObjects& m_core;
    CompanionWindowMakers m_makers;
    QPointer<LiveMainWindow> m_mainWindow;
    QPointer<UIBaseWindow> m_chatWindow;
    QPointer<UIBaseWindow> m_aboutWindow;
    QPointer<TipMessageWindow> m_livingTip;
    QPointer<TipMessageWindow> m_settingsTip;
    std::map<Data::WindowType, QPointer<UIBaseWindow>> m_companions;
    // Holds a type only while its maker runs.
    std::set<Data::WindowType> m_making;
    bool m_makingChat = false;
    std::set<std::string> m_missing;
};

} // namespace

ProgramWindows::ProgramWindows(CompanionWindowMakers makers) : m_makers(std::move(makers)) {}

void ProgramWindows::showSingleInstanceTip(const QString& text)
{
    TipMessageWindow* tip = TipMessageWindow::createWindow(nullptr);
    if (!tip) {
        logError("ProgramWindows::showSingleInstanceTip the tip cannot be built");
        return;
    }
    tip->setContent(text, QString(), false, QCoreApplication::translate("mainEntry", "live tip"));
    // Blocks until the tip is closed. The window deletes itself then, so tip must not be used
    // after this.
    tip->showModal(true, true);
}

std::unique_ptr<LoginLogicWindows> ProgramWindows::createLoginLogicWindows(const CoreObjects& core)
{
    return std::make_unique<ProgramLoginWindows>(core);
}

// The new layer gets its own copy of the makers but only refers to core.
std::unique_ptr<LiveLogicWindows> ProgramWindows::createLiveLogicWindows(const CoreObjects& core)
{
    return std::make_unique<ProgramLiveWindows>(core, m_makers);
}
