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
// While a recorder is installed every alert goes to it and nowhere else;
// nullptr removes it.
void SetAlertRecorder(AlertRecorderFn recorder, void* user);
void ShowAlert(const char* title, const char* text);

// Catches the alerts shown while it lives (a check that decodes pictures
// reports their alerts as its reason); the recorder installed before it
// comes back when it goes.
class AlertCapture {
public:
    AlertCapture();
    ~AlertCapture();
    AlertCapture(const AlertCapture&) = delete;
    AlertCapture& operator=(const AlertCapture&) = delete;

    const std::string& First() const { return first_; }  // text of the first alert, or empty

private:
    static void Record(void* user, const char* title, const char* text);
    AlertRecorderFn previous_ = nullptr;
    void* previousUser_ = nullptr;
    std::string first_;
};
