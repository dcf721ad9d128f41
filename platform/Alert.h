// The alert service: a box with one "OK" button when the host runs Tarvo in
// a window of its own, otherwise one line through the report sink
// (platform/Report.h: standard error, where a box would hang a locked
// screen, or the capture a test installs). A box never holds up
// the caller: alerts are queued and shown one at a time in a process of their
// own while the frames go on.
#pragma once

#include <string>

enum class AlertMode {
    StandardError,  // default: headless runs, under xscreensaver, no display
    Dialog,         // a window of Tarvo's own: SDL's modal message box
};

// Chosen by the host for the run it makes.
void SetAlertMode(AlertMode mode);
// The program that shows a box in a process of its own ("PROGRAM
// --alert-box TITLE TEXT"); the box leaves with the run. Unset, alerts go to
// standard error, since a box in this process would wait for its OK.
void SetAlertBoxProgram(const std::string& program);
// Between frames: notes a box that was closed and shows the next alert in
// the queue; a box that could not be shown, and every alert once a quit
// signal arrived, go to standard error instead.
void PumpAlerts();
// At the end of a run: a box still up is closed, and what the queue still
// holds goes to standard error.
void EndAlerts();
// What the box's process runs: the modal box itself. 0 once OK was pressed,
// 3 when no box can be shown (no display).
int RunAlertBox(const char* title, const char* text);
// Never waits: in Dialog mode the alert is queued and its box started.
void ShowAlert(const char* title, const char* text);

