// Shared by the fuzz targets: silences the decoders' alerts, which would
// otherwise print a line on standard error for every damaged input.
#pragma once

#include "platform/Alert.h"

inline void IgnoreAlert(void*, const char*, const char*) {}

inline void SilenceAlerts() { SetAlertRecorder(IgnoreAlert, nullptr); }
