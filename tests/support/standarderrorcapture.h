#pragma once
// What the process writes to its standard error while the object lives (or
// until restore()), kept in a file: what a user would see on the terminal.

#include <string>

namespace testsupport {

class StandardErrorCapture {
public:
    // The file at `path` receives what is written from now on.
    explicit StandardErrorCapture(std::string path);
    ~StandardErrorCapture() { restore(); }
    StandardErrorCapture(const StandardErrorCapture&) = delete;
    StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

    // What was written so far.
    std::string text() const;
    // Standard error goes where it went before; the file stays.
    void restore();

private:
    std::string m_path;
    int m_saved = -1;
};

} // namespace testsupport
