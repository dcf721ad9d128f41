// Fuzz target: the command-line parser. The input is split at NUL bytes into
// the arguments after the program's name; every outcome must come with its
// message, and a run's options must lie within the ranges the parser promises.
#include "host/CommandLine.h"
#include "host/SettingTable.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    unsetenv("XSCREENSAVER_WINDOW");  // the parser would take it as --root
    return 0;
}

namespace {
// Every number given on the command line is within its setting's range.
void CheckRanges(const SettingOverrides& overrides)
{
    for (int i = 0; i < kSettingCount; ++i) {
        const SettingDescriptor& setting = SettingDescriptors()[i];
        const std::optional<int64_t>& value = overrides.Number(setting.id);
        if (value && !InRange(setting, *value)) std::abort();
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr size_t kMaxArguments = 64;
    std::vector<std::string> words(1, "tarvo");
    std::string word;
    for (size_t i = 0; i < size && words.size() < kMaxArguments; ++i) {
        if (data[i] == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(data[i]);
        }
    }
    if (words.size() < kMaxArguments && !word.empty()) words.push_back(word);
    std::vector<const char*> argv;
    for (const std::string& w : words) argv.push_back(w.c_str());
    argv.push_back(nullptr);

    Options options;
    std::string message;
    const ParseOutcome outcome = ParseCommandLine(static_cast<int>(words.size()), argv.data(), &options, &message);
    if (outcome != ParseOutcome::Run) {
        if (message.empty()) std::abort();
        return 0;
    }
    CheckRanges(options.overrides);
    if (options.width <= 0 || options.height <= 0 || !(options.seconds > 0.0)) std::abort();
    return 0;
}
