// Runs a helper program (gsettings, xfconf-query, xdg-open) without a shell
// and collects what it prints, bounded in time and size.
#pragma once

#include <string>
#include <vector>

// argv[0] is looked up on PATH. True when the program ran and exited with
// status 0 within timeoutMs; its standard output (at most maxBytes) is in *out.
// A program still running at the deadline, or when a quit signal arrives
// (within a tenth of a second), is killed; *timedOut (may be null) says
// whether the deadline ended it.
bool RunAndCapture(const std::vector<std::string>& argv, int timeoutMs, size_t maxBytes, std::string* out,
                   bool* timedOut = nullptr);

// Starts argv[0] (looked up on PATH) without waiting for it, its standard
// streams on /dev/null; the process id, or -1 when it could not be started.
// Collect it with ProgramEnded.
int StartProgram(const std::vector<std::string>& argv);
// True once the started program has ended; it is then reaped.
bool ProgramEnded(int pid);
// Asks a started program to end (SIGTERM), waits up to waitMs for it, then
// kills it; it is reaped either way.
void EndProgram(int pid, int waitMs);
