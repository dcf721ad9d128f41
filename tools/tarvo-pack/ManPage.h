// tarvo-pack's man page, written from its own command table (the CLI11 app
// with its subcommands), so that every command and option it takes is listed.
#pragma once

#include <string>

namespace CLI {
class App;
}

// The page in roff, for the hidden --print-man that the build runs.
std::string PackManPage(const CLI::App& app);
