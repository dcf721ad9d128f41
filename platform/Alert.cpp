// Routes alerts to SDL's message box, standard error or a test's recorder.
#include "platform/Alert.h"

#include "platform/Signals.h"

#include <SDL.h>

#include <cstdio>

namespace {
AlertMode gMode = AlertMode::StandardError;
AlertRecorderFn gRecorder = nullptr;
void* gRecorderUser = nullptr;
}  // namespace

void SetAlertMode(AlertMode mode) { gMode = mode; }

void SetAlertRecorder(AlertRecorderFn recorder, void* user)
{
    gRecorder = recorder;
    gRecorderUser = user;
}

void ShowAlert(const char* title, const char* text)
{
    if (title == nullptr) title = "";
    if (text == nullptr) text = "";
    if (gRecorder != nullptr) {
        gRecorder(gRecorderUser, title, text);
        return;
    }
    // a modal box waits for its OK, and nobody presses it while the run is
    // being ended: a quit signal must end Tarvo, not leave it behind a box
    if (gMode == AlertMode::Dialog && !QuitRequested()) {
        // one button, "OK", marked as the default for both Return and Escape
        const SDL_MessageBoxButtonData button = {
            SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "OK"};
        SDL_MessageBoxData box = {};
        box.flags = SDL_MESSAGEBOX_ERROR;
        box.title = title;
        box.message = text;
        box.numbuttons = 1;
        box.buttons = &button;
        int pressed = 0;
        if (SDL_ShowMessageBox(&box, &pressed) == 0) return;
        // no display for the box: fall through to standard error
    }
    std::fprintf(stderr, "tarvo: %s: %s\n", title, text);
}

AlertCapture::AlertCapture() : previous_(gRecorder), previousUser_(gRecorderUser) { SetAlertRecorder(&Record, this); }

AlertCapture::~AlertCapture() { SetAlertRecorder(previous_, previousUser_); }

void AlertCapture::Record(void* user, const char* title, const char* text)
{
    auto* self = static_cast<AlertCapture*>(user);
    if (self->first_.empty()) self->first_ = text != nullptr ? text : "";
}
