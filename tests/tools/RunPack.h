// tarvo-pack as a user runs it, for the tools' tests: the built program with
// its arguments, its output and its exit status.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

struct RunResult {
    int status = -1;
    std::string output;  // standard output and standard error together
};

inline RunResult RunPack(const std::string& args)
{
    const char* bin = std::getenv("TARVO_BIN_DIR");
    const std::string command = std::string(bin != nullptr ? bin : "stage/bin") + "/tarvo-pack " + args + " 2>&1";
    RunResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
    const int raw = pclose(pipe);
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return result;
}
