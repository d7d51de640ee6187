// A private X display for tests that drive dialogs: Xvfb on a free display
// number with a window manager, started and ended by the test. Windows are
// found and keys typed with xdotool.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

namespace kbtest {

class XDisplay {
public:
    XDisplay() = default;
    ~XDisplay();
    XDisplay(const XDisplay &) = delete;
    XDisplay &operator=(const XDisplay &) = delete;

    // True when Xvfb, a window manager and xdotool are installed.
    static bool installed();
    // Starts the display and the window manager; false with the reason.
    bool start(std::string *why);
    void stop();

    const std::string &name() const { return display_; }
    // Runs an X tool's command line (xdotool ...) on the display.
    std::string x(const std::string &command, int *status = nullptr) const;
    // The first visible window whose title matches the regular expression,
    // 0 when none appears in time.
    unsigned long waitForWindow(const std::string &title, std::chrono::milliseconds timeout) const;
    // Whether a window with that id is still mapped.
    bool windowShown(unsigned long window) const;

private:
    std::string dir_, display_;
    pid_t xvfb_ = -1;
    pid_t windowManager_ = -1;
};

} // namespace kbtest
