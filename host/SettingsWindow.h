// tarvo --configure: the settings window. Shows every stored setting and the
// car types, and writes them back on Save.
#pragma once

#include "host/CommandLine.h"

// Runs the window until Save, Cancel, its close button or SIGTERM; 0 then,
// 1 when no window could be opened.
int RunSettingsWindow(const Options& options);
