// Shared by the fuzz targets: silences the decoders' alerts and messages,
// which would otherwise print a line on standard error for every damaged input.
#pragma once

#include "platform/Report.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

inline void IgnoreReport(void*, ReportKind, const Report&) {}

inline void SilenceAlerts() { SetReportCapture(IgnoreReport, nullptr); }

// The targets hand their input to the readers as a file: a memory file, so
// nothing touches the disk. Returns its path below /proc/self/fd.
inline std::string MakeMemoryFile(const char* name, int* fd)
{
    *fd = memfd_create(name, 0);
    if (*fd < 0) std::abort();
    return "/proc/self/fd/" + std::to_string(*fd);
}

inline void FillMemoryFile(int fd, const uint8_t* data, size_t size)
{
    if (ftruncate(fd, 0) != 0) std::abort();
    size_t written = 0;
    while (written < size) {
        const ssize_t n = pwrite(fd, data + written, size - written, static_cast<off_t>(written));
        if (n <= 0) std::abort();
        written += static_cast<size_t>(n);
    }
}
