// The alert service: a modal box with one "OK" button when Tarvo runs in a
// window of its own, one line on standard error otherwise (a modal box would
// hang a locked screen), or a recorder that tests install.
#pragma once

#include <string>

enum class AlertMode {
    StandardError,  // default: headless runs, under xscreensaver, no display
    Dialog,         // a window of Tarvo's own: SDL's modal message box
};

using AlertRecorderFn = void (*)(void* user, const char* title, const char* text);

void SetAlertMode(AlertMode mode);
// The program that shows a box in a process of its own ("PROGRAM
// --alert-box TITLE TEXT"), so that a quit signal arriving while the box
// waits for its OK still ends the run: the box's process is ended with it.
// Unset, the box is shown in this process.
void SetAlertBoxProgram(const std::string& program);
// What the box's process runs: the modal box itself. 0 once OK was pressed,
// 3 when no box can be shown (no display).
int RunAlertBox(const char* title, const char* text);
// While a recorder is installed every alert goes to it and nowhere else;
// nullptr removes it.
void SetAlertRecorder(AlertRecorderFn recorder, void* user);
void ShowAlert(const char* title, const char* text);

// Catches the alerts its own thread shows while it lives (a check that
// decodes pictures reports their alerts as its reason), before any recorder;
// another thread's alerts go where they would have gone. Captures nest.
class AlertCapture {
public:
    AlertCapture();
    ~AlertCapture();
    AlertCapture(const AlertCapture&) = delete;
    AlertCapture& operator=(const AlertCapture&) = delete;

    const std::string& First() const { return first_; }  // text of the first alert, or empty

private:
    friend void ShowAlert(const char* title, const char* text);
    AlertCapture* previous_ = nullptr;
    std::string first_;
};
