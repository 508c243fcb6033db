#pragma once
// The web page control ("WebBrowserControl") lives in a library of its own,
// libwebbrowser.so on Qt WebEngine, loaded the first time a control is
// made, so a start of the application neither loads Qt WebEngine nor needs
// it installed. A library that is missing or does not load (Qt WebEngine
// missing, say) leaves the control unavailable: one log line, and every
// creation gives none, which a layout file skips. Once loaded, the library
// stays for the life of the process: its controls may outlive the loader,
// and Qt WebEngine cannot be unloaded from a running process. GUI thread
// only, with the application object made.

#include <memory>
#include <string>

class CDLLHelper;
class UIControl;

class WebBrowserLibrary {
public:
    explicit WebBrowserLibrary(std::wstring path);
    ~WebBrowserLibrary();
    WebBrowserLibrary(const WebBrowserLibrary&) = delete;
    WebBrowserLibrary& operator=(const WebBrowserLibrary&) = delete;

    // A new control with `parent` as parent item; null while unavailable.
    UIControl* createControl(UIControl* parent);
    // Whether the library was loaded (false before the first creation).
    bool isLoaded() const { return m_state == State::Loaded; }

    // The library beside the program, and the creator registered for
    // layout files, which makes its controls.
    static WebBrowserLibrary& besideProgram();
    static UIControl* creatorOfWebBrowserControl(UIControl* parent);

private:
    enum class State { NotTried, Loaded, Unavailable };
    using Factory = UIControl* (*)(UIControl* parent);

    void load();
    void giveUp(const char* reason);

    std::wstring m_path;
    State m_state = State::NotTried;
    std::unique_ptr<CDLLHelper> m_library;
    Factory m_factory = nullptr;
};
