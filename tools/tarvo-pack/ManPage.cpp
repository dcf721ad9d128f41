// Walks the CLI11 app: one subsection per subcommand with its arguments and
// options, then the exit status and the pages that go with it.
#include "tools/tarvo-pack/ManPage.h"

#include "host/Roff.h"

#include <CLI/CLI.hpp>

namespace {

// CLI11 descriptions wrap for a terminal; man wraps by itself.
std::string OneLine(std::string text)
{
    for (char& c : text)
        if (c == '\n') c = ' ';
    return text;
}

// CLI11 gives an option bound to a vector a maximum above 1, one bound to a single value exactly
// 1, and a flag 0.
bool TakesMany(const CLI::Option& opt) { return opt.get_items_expected_max() > 1; }

// "OUT", "[LUMP]...", "LUMP..." as the synopsis shows an argument.
std::string ArgumentText(const CLI::Option& opt)
{
    // The brackets go on before the dots, so an optional list such as the LUMP of res reads
    // "[LUMP]..." and a required one "LUMP...".
    std::string text = "\\fI" + Roff(opt.get_name(true)) + "\\fR";
    if (!opt.get_required()) text = "[" + text + "]";
    return TakesMany(opt) ? text + "..." : text;
}

// Builds one .TP paragraph: roff takes the first line after .TP as the tag and what follows as the
// indented text, so all names and the value type must stay on one line.
std::string OptionEntry(const CLI::Option& opt)
{
    std::string entry = ".TP\n";
    if (opt.get_positional()) {
        entry += ArgumentText(opt);
    } else {
        std::string names;
        // CLI11 keeps the names without their dashes, so the dashes are added here, escaped for
        // roff. The comma is left out only while names is still empty, which gives "-h, --help".
        for (const std::string& s : opt.get_snames()) names += (names.empty() ? "" : ", ") + ("\\fB\\-" + Roff(s) + "\\fR");
        for (const std::string& l : opt.get_lnames())
            names += (names.empty() ? "" : ", ") + ("\\fB\\-\\-" + Roff(l) + "\\fR");
        entry += names;
        // "UINT:INT in [0 - 255]" names the check too; the description gives the range
        const std::string type = opt.get_type_name().substr(0, opt.get_type_name().find(':'));
        // A flag such as --force takes no value and so shows no type. A type without a colon is
        // kept whole, because substr with npos runs to the end.
        if (opt.get_expected_max() > 0 && !type.empty()) entry += " \\fI" + Roff(type) + "\\fR";
    }
    std::string text = OneLine(opt.get_description());
    // An argument already shows that it is required by having no brackets; an option has no such
    // sign and gets the word.
    if (!opt.get_positional() && opt.get_required()) text += " (required)";
    // capture_default_str, as main.cpp calls it for --scale and others, fills this string.
    if (!opt.get_default_str().empty()) text += " (default " + opt.get_default_str() + ")";
    return entry + "\n" + Roff(text) + "\n";
}

// Help is recognised by its long name. PackManPage leaves it out of each command's entries and
// describes it once under OPTIONS.
bool IsHelp(const CLI::Option& opt)
{
    for (const std::string& l : opt.get_lnames())
        if (l == "help") return true;
    return false;
}

}  // namespace

std::string PackManPage(const CLI::App& app)
{
    const std::string name = app.get_name();
    std::string page = ".TH TARVO\\-PACK 1 \"" + std::string(TARVO_DATE) + "\" \"tarvo " + TARVO_VERSION +
                       "\" \"User Commands\"\n";
    page += ".SH NAME\n" + Roff(name) + " \\- " +
            Roff("build, list, check and preview Tarvo's resource archives and car data files") + "\n";
    page += ".SH SYNOPSIS\n.B " + Roff(name) + "\n\\fICOMMAND\\fR [\\fIOPTION\\fR]... [\\fIARGUMENT\\fR]...\n.br\n.B " +
            Roff(name) + "\n\\fB\\-h\\fR | \\fB\\-\\-help\\fR\n";
    page += ".SH DESCRIPTION\n" + Roff(OneLine(app.get_description())) + "\n";
    page += ".SH COMMANDS\n";
    // The filter matters: without one CLI11 returns only the subcommands found while parsing, and
    // this page is written before anything is parsed.
    const auto all = [](const CLI::App*) { return true; };
    for (const CLI::App* sub : app.get_subcommands(all)) {
        // An empty group is CLI11's way to hide an option from the help, so such options stay out
        // of the page too.
        const auto options = sub->get_options([](const CLI::Option* o) { return !o->get_group().empty() && !IsHelp(*o); });
        std::string synopsis = "\\fB" + Roff(name) + " " + Roff(sub->get_name()) + "\\fR";
        bool hasOptions = false;
        // Arguments enter the synopsis one by one in the order they were added, while the options
        // together become a single "[OPTION]..." after them.
        for (const CLI::Option* opt : options) {
            if (opt->get_positional()) synopsis += " " + ArgumentText(*opt);
            else hasOptions = true;
        }
        if (hasOptions) synopsis += " [\\fIOPTION\\fR]...";
        page += ".SS \"" + Roff(sub->get_name()) + "\"\n" + synopsis + "\n.PP\n" +
                Roff(OneLine(sub->get_description())) + "\n";
        for (const CLI::Option* opt : options) page += OptionEntry(*opt);
    }
    page += ".SH OPTIONS\n.TP\n\\fB\\-h\\fR, \\fB\\-\\-help\\fR\n" +
            Roff("print the help, of tarvo-pack or of the command it follows, and exit") + "\n";
    const RoffExample examples[] = {
        {"tarvo-pack import kart.glb kart.car --name Kart",
         "a car type from a glTF model: its wheels found by their names, its size and paints checked; put "
         "kart.car into ~/.local/share/tarvo/cars/ and it drives in Tarvo"},
        {"tarvo-pack export /usr/share/tarvo/saloon.car saloon.glb",
         "a bundled car type as glTF, to change in a modelling program and import again"},
        {"tarvo-pack verify kart.car", "whether Tarvo would use the car type, and why not"},
    };
    // The count comes from the array itself, so an example added above is printed without a
    // further change.
    page += RoffExamples(examples, static_cast<int>(sizeof examples / sizeof examples[0]));
    page += ".SH \"EXIT STATUS\"\n0 done, 1 a file refused or not written, 2 bad usage.\n";
    page += ".SH \"SEE ALSO\"\n.BR tarvo (1)\n";
    return page;
}
