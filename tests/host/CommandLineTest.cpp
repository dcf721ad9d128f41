// The command line: both dash styles, every setting override, the modes and
// their conflicts, bad values, and the help, man page and hack description
// that come from the same table.
#include "host/CommandLine.h"
#include "host/SettingTable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <initializer_list>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// What one parse left behind, kept by value so a test can inspect it after the argument array is
// gone. The outcome starts as Error, so a Parsed that was never filled in cannot pass a check for
// Run.
struct Parsed {
    ParseOutcome outcome = ParseOutcome::Error;
    Options options;
    std::string message;
};

// Runs the parser as main would, with a program name put in front of the given words. The
// arguments come by value because that name is inserted into the copy.
Parsed Parse(std::vector<std::string> args)
{
    // This variable turns a command line without a mode into root mode, so tests started from
    // inside a saver session would otherwise get XWindow where they expect Window.
    unsetenv("XSCREENSAVER_WINDOW");
    args.insert(args.begin(), "tarvo");
    std::vector<const char*> argv;
    // The pointers refer to the strings inside args, so args must not change between here and the
    // end of the parse. An insert after this loop could move the strings and leave argv dangling.
    for (const std::string& a : args) argv.push_back(a.c_str());
    Parsed p;
    p.outcome = ParseCommandLine(static_cast<int>(argv.size()), argv.data(), &p.options, &p.message);
    return p;
}

// Each spelling xscreensaver or a user may use for the same option.
std::vector<std::vector<std::string>> Spellings(const std::string& name, const std::string& value)
{
    // An empty value marks a switch, which has just the two dash forms. With a value there are
    // four: "cars" and "3" give "-cars 3" and "--cars 3" as two words each, then "--cars=3" and
    // "-cars=3" as one.
    if (value.empty()) return {{"-" + name}, {"--" + name}};
    return {{"-" + name, value}, {"--" + name, value}, {"--" + name + "=" + value}, {"-" + name + "=" + value}};
}

}  // namespace

TEST(CommandLine, NoArgumentsIsAWindowWithDefaults)
{
    const Parsed p = Parse({});
    ASSERT_EQ(p.outcome, ParseOutcome::Run);
    EXPECT_EQ(p.options.mode, RunMode::Window);
    EXPECT_EQ(p.options.delayMicros, 28571);
    for (int i = 0; i < kSettingCount; ++i) {
        const Setting which = SettingDescriptors()[i].id;
        const SettingOverrides& o = p.options.overrides;
        // All three getters are asked about each setting, whatever its kind, so an override stored
        // under the wrong kind would show up too. The key printed on failure tells which setting
        // it was.
        EXPECT_FALSE(o.Number(which) || o.Switch(which) || o.Text(which)) << SettingDescriptors()[i].key;
    }
}

TEST(CommandLine, EverySettingInEverySpelling)
{
    struct Case {
        std::string name;
        std::string value;
        // A plain function pointer is enough because the lambdas in the table capture nothing; one
        // that used a local variable would not convert to it.
        void (*check)(const SettingOverrides&);
    };
    // Zero and false are among the values on purpose: "--cars 0" and "--no-sky" are real choices
    // and must arrive as overrides. The ground can be given by name or by number, so "desktop" and
    // "1" both end as 1.
    const Case cases[] = {
        {"cars", "3", [](const SettingOverrides& o) { EXPECT_EQ(o.Number(Setting::NumCars), 3); }},
        {"cars", "0", [](const SettingOverrides& o) { EXPECT_EQ(o.Number(Setting::NumCars), 0); }},
        {"car-size", "75", [](const SettingOverrides& o) { EXPECT_EQ(o.Number(Setting::CarSize), 75); }},
        {"skids", "250", [](const SettingOverrides& o) { EXPECT_EQ(o.Number(Setting::NumSkids), 250); }},
        {"ground", "capture", [](const SettingOverrides& o) { EXPECT_EQ(o.Number(Setting::BGType), 0); }},
        {"ground", "desktop", [](const SettingOverrides& o) { EXPECT_EQ(o.Number(Setting::BGType), 1); }},
        {"ground", "folder", [](const SettingOverrides& o) { EXPECT_EQ(o.Number(Setting::BGType), 2); }},
        {"ground", "1", [](const SettingOverrides& o) { EXPECT_EQ(o.Number(Setting::BGType), 1); }},
        {"ground-folder", "/srv/pics",
         [](const SettingOverrides& o) {
             EXPECT_EQ(o.Text(Setting::BGPath), std::string("/srv/pics"));
             EXPECT_FALSE(o.Number(Setting::BGType));  // the folder alone does not choose the ground
         }},
        {"detail", "0", [](const SettingOverrides& o) { EXPECT_EQ(o.Number(Setting::BGRes), 0); }},
        {"detail", "2", [](const SettingOverrides& o) { EXPECT_EQ(o.Number(Setting::BGRes), 2); }},
        {"tile", "", [](const SettingOverrides& o) { EXPECT_EQ(o.Switch(Setting::TileBG), true); }},
        {"no-tile", "", [](const SettingOverrides& o) { EXPECT_EQ(o.Switch(Setting::TileBG), false); }},
        {"sky", "", [](const SettingOverrides& o) { EXPECT_EQ(o.Switch(Setting::WantSky), true); }},
        {"no-sky", "", [](const SettingOverrides& o) { EXPECT_EQ(o.Switch(Setting::WantSky), false); }},
        {"main-monitor-only", "", [](const SettingOverrides& o) { EXPECT_EQ(o.Switch(Setting::MainMonitorOnly), true); }},
        {"all-monitors", "", [](const SettingOverrides& o) { EXPECT_EQ(o.Switch(Setting::MainMonitorOnly), false); }},
    };
    for (const Case& c : cases) {
        // The 11 cases with a value run four times and the 6 switches twice, 56 command lines in
        // all. The trace names the spelling, since the failing line alone would not tell which one
        // it was.
        for (const auto& args : Spellings(c.name, c.value)) {
            SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : std::string()));
            const Parsed p = Parse(args);
            // An ASSERT, because the overrides of a refused command line say nothing about the
            // option; the test ends here instead of running the check on them.
            ASSERT_EQ(p.outcome, ParseOutcome::Run) << p.message;
            EXPECT_EQ(p.options.mode, RunMode::Window);
            c.check(p.options.overrides);
        }
    }
}

TEST(CommandLine, TheGroundAndItsFolderAreSetApart)
{
    // Both orders are tried so that neither option can reset or imply the other: the folder must
    // survive a later choice of another ground, and the ground must survive a later folder.
    for (const auto& args : {std::vector<std::string>{"--ground-folder", "/srv/pics", "--ground", "desktop"},
                             std::vector<std::string>{"--ground", "desktop", "--ground-folder", "/srv/pics"}}) {
        const Parsed p = Parse(args);
        ASSERT_EQ(p.outcome, ParseOutcome::Run);
        EXPECT_EQ(p.options.overrides.Number(Setting::BGType), 1);
        EXPECT_EQ(p.options.overrides.Text(Setting::BGPath), std::string("/srv/pics"));
    }
}

// The picture a run writes is chosen by its name; any other name is refused
// before anything is drawn.
TEST(CommandLine, PictureOutputsTakePngAndJpegNames)
{
    for (const char* mode : {"--render", "--showroom"}) {
        // Upper and mixed case endings count as well, and a folder in front of the name does no
        // harm.
        for (const char* name : {"out.png", "OUT.PNG", "a/b.jpg", "c.JPEG", "d.jpeg"}) {
            const Parsed p = Parse({mode, name});
            EXPECT_EQ(p.outcome, ParseOutcome::Run) << mode << " " << name << ": " << p.message;
            EXPECT_EQ(p.options.outputPath, name);
        }
        // What counts is the very end of the name: "out.png.txt" has the right ending in the
        // middle and "dir.png/out" has it on a folder, and both are refused.
        for (const char* name : {"out.gif", "out", "out.png.txt", "dir.png/out", ".bmp"}) {
            const Parsed p = Parse({mode, name});
            EXPECT_EQ(p.outcome, ParseOutcome::Error) << mode << " " << name;
            // The text looked for is, for example, --render: "out.gif" must end in .png. It names
            // the option and the value as typed, and the message may go on after that.
            EXPECT_NE(p.message.find(std::string(mode) + ": \"" + name + "\" must end in .png"), std::string::npos)
                << p.message;
        }
    }
}

TEST(CommandLine, LaterSwitchOfAPairWins)
{
    // Single and double dashes are mixed within the pairs to show that all the spellings act on
    // one value. The last word of each pair decides: sky ends on, tile off and fps off.
    const Parsed p = Parse({"--no-sky", "-sky", "--tile", "-no-tile", "--fps", "--no-fps"});
    ASSERT_EQ(p.outcome, ParseOutcome::Run);
    EXPECT_EQ(p.options.overrides.Switch(Setting::WantSky), true);
    EXPECT_EQ(p.options.overrides.Switch(Setting::TileBG), false);
    EXPECT_FALSE(p.options.fps);
}

TEST(CommandLine, ModesAndTheirValues)
{
    // One line mixes single dashes, double dashes and the equals form, so each option must consume
    // exactly its own value for the next one to be read properly. A slip by one word would show in
    // the fields checked below.
    Parsed p = Parse({"--render", "out.png", "-size", "640x360", "--seconds=2.5", "-seed", "42", "--stats",
                      "s.json", "--background", "bg.jpg", "--data-dir", "/opt/tarvo"});
    ASSERT_EQ(p.outcome, ParseOutcome::Run) << p.message;
    EXPECT_EQ(p.options.mode, RunMode::Render);
    EXPECT_EQ(p.options.outputPath, "out.png");
    EXPECT_EQ(p.options.width, 640);
    EXPECT_EQ(p.options.height, 360);
    // A separate flag records that --size was on the line, which the width and height by
    // themselves do not tell.
    EXPECT_TRUE(p.options.sizeGiven);
    EXPECT_DOUBLE_EQ(p.options.seconds, 2.5);
    EXPECT_EQ(p.options.seed, 42u);
    EXPECT_EQ(p.options.statsPath, "s.json");
    EXPECT_EQ(p.options.backgroundPath, "bg.jpg");
    EXPECT_EQ(p.options.dataDir, "/opt/tarvo");

    // Each mode is parsed on its own line, since two different modes together are an error.
    // Showroom needs a file name, while the others here stand alone.
    const std::pair<std::vector<std::string>, RunMode> modes[] = {
        {{"--showroom", "cars.png"}, RunMode::Showroom}, {{"-list-cars"}, RunMode::ListCars},
        {{"--configure"}, RunMode::Configure},          {{"-fullscreen"}, RunMode::Fullscreen},
        {{"-root"}, RunMode::XWindow},                  {{"--window"}, RunMode::Window},
    };
    for (const auto& [args, mode] : modes) {
        p = Parse(args);
        ASSERT_EQ(p.outcome, ParseOutcome::Run) << args[0] << ": " << p.message;
        EXPECT_EQ(p.options.mode, mode) << args[0];
    }
}

TEST(CommandLine, XscreensaverCommandLines)
{
    // the daemon: "tarvo --root"; the settings preview appends --window-id
    Parsed p = Parse({"--root", "--window-id", "0x1a00007", "-fps", "-delay", "20000"});
    // --root and --window-id together are no conflict, as both lead to XWindow. The id may be
    // hexadecimal, as here, or decimal, as in the next parse.
    ASSERT_EQ(p.outcome, ParseOutcome::Run) << p.message;
    EXPECT_EQ(p.options.mode, RunMode::XWindow);
    EXPECT_TRUE(p.options.root);
    EXPECT_EQ(p.options.windowId, 0x1a00007u);
    EXPECT_TRUE(p.options.fps);
    EXPECT_EQ(p.options.delayMicros, 20000);

    p = Parse({"-window-id", "12345"});
    ASSERT_EQ(p.outcome, ParseOutcome::Run);
    EXPECT_EQ(p.options.windowId, 12345u);
    // A window id alone leaves the root flag off, so code that reads the options can tell a given
    // window from the root window.
    EXPECT_FALSE(p.options.root);

    // standard options of xscreensaver's hacks are accepted and change nothing
    p = Parse({"-root", "-install", "-visual", "default", "--noinstall", "-sync", "-mono", "--visual=0x21"});
    // Accepting -visual also means consuming its value. If "default" were left over it would count
    // as a stray word, and a stray word is an error.
    ASSERT_EQ(p.outcome, ParseOutcome::Run) << p.message;
    EXPECT_EQ(p.options.mode, RunMode::XWindow);
}

TEST(CommandLine, PathsWithATildeAreReadBelowTheHomeFolder)
{
    // xscreensaver's dialog writes "--ground-folder ~/Pictures" and its daemon
    // starts the hack without a shell to expand it
    const char* saved = std::getenv("HOME");
    // The value is copied before setenv, which may overwrite or free the text that getenv pointed
    // to. From then on the old pointer serves just to tell whether HOME was set at all.
    const std::string savedHome = saved != nullptr ? saved : "";
    setenv("HOME", "/home/dialog-user", 1);
    const struct {
        std::vector<std::string> args;
        // A pointer to member lets one loop read a different Options field for each case.
        std::string Options::*text;  // or the folder override when null
        std::string expected;
    } cases[] = {
        {{"-ground-folder", "~/Pictures"}, nullptr, "/home/dialog-user/Pictures"},
        {{"--ground-folder=~"}, nullptr, "/home/dialog-user"},
        {{"--background", "~/p/a.jpg"}, &Options::backgroundPath, "/home/dialog-user/p/a.jpg"},
        {{"--data-dir", "~/share/tarvo"}, &Options::dataDir, "/home/dialog-user/share/tarvo"},
        {{"--render", "~/out.png"}, &Options::outputPath, "/home/dialog-user/out.png"},
        {{"--render", "x.png", "--stats", "~/s.json"}, &Options::statsPath, "/home/dialog-user/s.json"},
        // not a path: a car type's name stays as typed
        {{"--download", "~/Pictures"}, &Options::downloadName, "~/Pictures"},
    };
    // All the parsing is done while HOME is changed and the results are kept. HOME is put back
    // before the first ASSERT, because a failing ASSERT returns from the test and would leave the
    // false home folder to the tests that run after it.
    std::vector<Parsed> parsed;
    for (const auto& c : cases) parsed.push_back(Parse(c.args));
    if (saved != nullptr) setenv("HOME", savedHome.c_str(), 1); else unsetenv("HOME");
    for (size_t i = 0; i < parsed.size(); ++i) {
        const auto& c = cases[i];
        ASSERT_EQ(parsed[i].outcome, ParseOutcome::Run) << c.args[0] << ": " << parsed[i].message;
        const Options& o = parsed[i].options;
        // A folder override that was never set becomes an empty string here, which matches no
        // expected path, so the case fails with a readable comparison.
        EXPECT_EQ(c.text != nullptr ? o.*c.text : o.overrides.Text(Setting::BGPath).value_or(""), c.expected) << c.args[0];
    }
}

TEST(CommandLine, TheSaverWindowVariableAloneMeansRoot)
{
    // The parser is called directly because the Parse helper clears the very variable under test.
    // --cars is a setting and no mode, so the choice of mode is left to the variable.
    const char* argv[] = {"tarvo", "--cars", "2"};
    setenv("XSCREENSAVER_WINDOW", "0x400001", 1);
    Options options;
    std::string message;
    const ParseOutcome outcome = ParseCommandLine(3, argv, &options, &message);
    const char* renderArgv[] = {"tarvo", "--render", "x.png"};
    Options renderOptions;
    // The second parse also has to happen before the variable is cleared. The checks come after
    // that, so a failure cannot leave it set for other tests.
    const ParseOutcome renderOutcome = ParseCommandLine(3, renderArgv, &renderOptions, &message);
    unsetenv("XSCREENSAVER_WINDOW");
    ASSERT_EQ(outcome, ParseOutcome::Run);
    EXPECT_EQ(options.mode, RunMode::XWindow);
    EXPECT_TRUE(options.root);
    ASSERT_EQ(renderOutcome, ParseOutcome::Run);
    EXPECT_EQ(renderOptions.mode, RunMode::Render);  // an explicit mode stays
}

TEST(CommandLine, BadInputIsAOneLineErrorNamingTheOption)
{
    // Each case pairs a command line with the text its error must contain. Some sit just past a
    // limit: 4294967296 is 2^32, one more than a 32-bit seed can hold, and the twenty nines do not
    // fit in 64 bits. "nan" and "inf" are words the standard number conversions accept, so they
    // need a refusal of their own. "0x480" as a size is a width of zero, not a hexadecimal number.
    // Where two modes clash, the later one is named.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--frobnicate"}, "--frobnicate"},
        {{"-x"}, "-x"},
        {{"stray"}, "stray"},
        {{"-"}, "\"-\""},
        {{"--cars", "6"}, "--cars"},
        {{"--cars", "-1"}, "--cars"},
        {{"--cars", "two"}, "--cars"},
        {{"--cars=3x"}, "--cars"},
        {{"--cars"}, "--cars"},
        {{"--car-size", "0"}, "--car-size"},
        {{"--skids", "-5"}, "--skids"},
        {{"--skids", "99999999999999999999"}, "--skids"},
        {{"--ground", "sky"}, "--ground"},
        {{"--ground", "3"}, "--ground"},
        {{"--ground-folder="}, "--ground-folder"},
        {{"--detail", "3"}, "--detail"},
        {{"--size", "640"}, "--size"},
        {{"--size", "0x480"}, "--size"},
        {{"--size", "640x"}, "--size"},
        {{"--seconds", "0"}, "--seconds"},
        {{"--seconds", "nan"}, "--seconds"},
        {{"--seconds", "inf"}, "--seconds"},
        {{"--seed", "-3"}, "--seed"},
        {{"--seed", "4294967296"}, "--seed"},
        {{"--delay", "-1"}, "--delay"},
        {{"--window-id", "0"}, "--window-id"},
        {{"--window-id", "0xZZ"}, "--window-id"},
        {{"--window-id", "-7"}, "--window-id"},
        {{"--window-id", "0x"}, "--window-id"},
        {{"--render"}, "--render"},
        {{"--tile=yes"}, "--tile"},
        {{"--render", "a.png", "--showroom", "b.png"}, "--showroom"},
        {{"--fullscreen", "--root"}, "--root"},
        {{"--root", "--configure"}, "--configure"},
    };
    for (const auto& [args, mentions] : cases) {
        SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : std::string()));
        const Parsed p = Parse(args);
        EXPECT_EQ(p.outcome, ParseOutcome::Error);
        EXPECT_NE(p.message.find(mentions), std::string::npos) << p.message;
        // The message has no line break, not even at its end, so whoever prints it has to add one.
        EXPECT_EQ(p.message.find('\n'), std::string::npos) << p.message;
    }
}

TEST(CommandLine, HelpListsEveryOption)
{
    for (const char* spelling : {"-h", "--h", "-help", "--help"}) {
        // The second word is no option and would give an error if it were read. Getting Exit shows
        // that parsing stops at the help option.
        const Parsed p = Parse({spelling, "--bogus-after-exit"});
        EXPECT_EQ(p.outcome, ParseOutcome::Exit) << spelling;
        EXPECT_EQ(p.message, HelpText()) << spelling;
    }
    const std::string printed = HelpText();

    const char* const options[] = {
        "--render FILE", "--size WxH", "--seconds S", "--seed N", "--stats FILE.json", "--background FILE",
        "--showroom FILE", "-h,", "--list-cars", "--configure", "--fullscreen", "--root", "--window-id ID",
        "--data-dir DIR", "--fps", "--delay N", "--help", "--version", "--cars N", "--car-size PERCENT",
        "--skids N", "--ground SOURCE", "--ground-folder DIR", "--detail 0|1|2", "--tile", "--no-tile", "--sky",
        "--no-sky", "--main-monitor-only", "--all-monitors", "--no-fps", "--window", "--install", "--visual VISUAL",
    };
    for (const char* option : options) {
        // The entry must stand between white space or line ends, so "--window" is not satisfied by
        // "--window-id ID". The bars in "--detail 0|1|2" are escaped first; unescaped they would
        // split the pattern into alternatives, and any 1 in the help would match.
        EXPECT_TRUE(std::regex_search(printed, std::regex("(^|\\s)" + std::regex_replace(std::string(option),
                                                                                          std::regex("\\|"), "\\|") +
                                                          "(\\s|$)")))
            << option;
    }
    EXPECT_EQ(printed.find("print-man"), std::string::npos);  // build generators stay out of the help
}

TEST(CommandLine, VersionAndGeneratorsGiveTheirTextAndExit)
{
    // The version line is built from the same macro the man page test uses, and the generators are
    // compared with the functions' own results, so the parser must hand their text on unchanged.
    const std::pair<std::string, std::string> cases[] = {
        {"--version", std::string("tarvo ") + TARVO_VERSION + "\n"},
        {"--print-man", ManPage()},
        {"-print-xml", XscreensaverConfig()},
    };
    for (const auto& [option, expected] : cases) {
        const Parsed p = Parse({option, "--bogus-after-exit"});
        EXPECT_EQ(p.message, expected) << option;
        EXPECT_EQ(p.outcome, ParseOutcome::Exit) << option;
    }
}

TEST(CommandLine, ManPageDocumentsEveryOptionOfTheHelp)
{
    const std::string man = ManPage();
    // Searching backwards from position 0 can match at the very start alone, which makes this a
    // test for a prefix.
    EXPECT_EQ(man.rfind(std::string(".TH TARVO 1 \"") + TARVO_DATE + "\" \"tarvo " + TARVO_VERSION + "\"", 0), 0u);
    EXPECT_TRUE(std::regex_match(TARVO_DATE, std::regex("20[0-9]{2}-[01][0-9]-[0-3][0-9]")));
    EXPECT_NE(man.find(".SH \"SEE ALSO\"\n.BR tarvo\\-pack (1),\n.BR xscreensaver (1),\n"
                       ".BR xscreensaver\\-settings (1)\n"),
              std::string::npos);
    // the uses a reader comes for, each as a command to type
    const size_t examples = man.find(".SH EXAMPLES\n");
    ASSERT_NE(examples, std::string::npos);
    // The search for the next heading starts one character on, or it would find the EXAMPLES
    // heading itself. If no section follows, the length comes out larger than the text left, and
    // substr stops at the end of the page.
    const std::string section = man.substr(examples, man.find(".SH ", examples + 1) - examples);
    for (const char* use : {"GL: tarvo \\-\\-root", "swayidle", "tarvo \\-\\-render ", "tarvo\\-pack import "})
        EXPECT_NE(section.find(".B " + std::string(use)), std::string::npos) << use << " in\n" << section;
    // the default mode is not also among the options xscreensaver passes and Tarvo ignores
    const std::string window = man.substr(man.find("\\fB\\-\\-window\\fR\n"));
    // The entry runs up to the next ".TP", so the word "ignored" in a neighbouring entry does not
    // count.
    EXPECT_EQ(window.substr(0, window.find(".TP")).find("ignored"), std::string::npos) << window.substr(0, 80);
    std::istringstream help(HelpText());
    std::string line;
    int documented = 0;
    while (std::getline(help, line)) {
        std::smatch m;
        std::string rest = line;
        while (std::regex_search(rest, m, std::regex("(^|\\s)--([a-z-]+)"))) {
            std::string roffName;
            // The man page writes each hyphen as "\-", so "car-size" has to be looked up as
            // "car\-size".
            for (const char c : m[2].str()) roffName += c == '-' ? std::string("\\-") : std::string(1, c);
            // alone, or after its short name ("\fB\-h\fR, \fB\-\-help\fR")
            const std::string entry = "\\fB\\-\\-" + roffName + "\\fR";
            EXPECT_TRUE(man.find(".TP\n" + entry) != std::string::npos ||
                        man.find("\\fR, " + entry) != std::string::npos)
                << m[2];
            ++documented;
            // Going on with the rest of the line finds a second option beside the first, such as
            // the two switches of a pair. The match refers to text inside rest, so it must not be
            // used after this assignment.
            rest = m.suffix();
        }
    }
    // Without a lower bound, a help text whose layout no longer fits the pattern would document
    // nothing and still pass.
    EXPECT_GT(documented, 30);
}

// The hack description uses only the elements and attributes that Debian's
// own hack descriptions use, with the attributes each kind of widget needs,
// and every option it passes is one the parser takes.
TEST(CommandLine, HackDescriptionFitsXscreensaversFormat)
{
    const std::string xml = XscreensaverConfig();
    // Group 1 is the tag and group 2 the text of its attributes. Closing tags, comments and the
    // XML declaration do not match, since a letter, underscore or hyphen must follow the bracket.
    const std::regex element("<([a-z_-]+)((\\s+[a-z_-]+=\"[^\"]*\")*)\\s*/?>");
    const std::regex attribute("([a-z_-]+)=\"([^\"]*)\"");

    // Maps each tag to the attribute names seen on it in the installed descriptions. It stays
    // empty on a machine without that folder, and the comparison with them is then left out while
    // the other checks still run.
    std::map<std::string, std::set<std::string>> known;
    const char* const dir = "/usr/share/xscreensaver/config";
    if (DIR* d = opendir(dir)) {
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            // The length is tested first because size() - 4 would wrap around for short names such
            // as "." and "..".
            if (name.size() < 5 || name.substr(name.size() - 4) != ".xml") continue;
            std::ifstream in(std::string(dir) + "/" + name);
            // The extra parentheses around the first argument keep this a variable; without them
            // C++ would read the line as the declaration of a function.
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            for (auto it = std::sregex_iterator(text.begin(), text.end(), element); it != std::sregex_iterator();
                 ++it) {
                // Indexing creates the entry even if the tag has no attributes, so such a tag
                // still counts as known.
                auto& attrs = known[(*it)[1]];
                // The iterator below keeps positions inside this string, so it needs a named copy
                // that outlives the loop.
                const std::string a = (*it)[2];
                for (auto at = std::sregex_iterator(a.begin(), a.end(), attribute); at != std::sregex_iterator();
                     ++at)
                    attrs.insert((*at)[1]);
            }
        }
        closedir(d);
    }

    const std::map<std::string, std::vector<std::string>> required = {
        {"screensaver", {"name", "_label"}},
        {"number", {"id", "type", "arg", "_label", "low", "high", "default"}},
        {"boolean", {"id", "_label"}},
        {"select", {"id"}},
        {"option", {"id", "_label"}},
        {"file", {"id", "_label", "arg"}},
        {"command", {"arg"}},
    };
    int widgets = 0;
    std::set<std::string> ids;
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), element); it != std::sregex_iterator(); ++it) {
        const std::string tag = (*it)[1];
        const std::string attrText = (*it)[2];
        std::map<std::string, std::string> attrs;
        for (auto at = std::sregex_iterator(attrText.begin(), attrText.end(), attribute);
             at != std::sregex_iterator(); ++at)
            attrs[(*at)[1]] = (*at)[2];
        if (!known.empty()) {
            ASSERT_TRUE(known.count(tag)) << "<" << tag << "> is not used by any of Debian's hacks";
            for (const auto& [name, value] : attrs)
                EXPECT_TRUE(known[tag].count(name)) << "<" << tag << " " << name << "=...>";
        }
        if (attrs.count("id") && tag != "screensaver") {
            // insert reports false when the id is already in the set, so a repeated id fails at
            // its second element.
            EXPECT_TRUE(ids.insert(attrs["id"]).second) << "id " << attrs["id"] << " twice";
        }
        if (required.count(tag)) {
            for (const std::string& r : required.at(tag)) EXPECT_TRUE(attrs.count(r)) << tag << " lacks " << r;
        }
        if (tag == "number") {
            EXPECT_TRUE(attrs["type"] == "slider" || attrs["type"] == "spinbutton");
            if (attrs["type"] == "slider") {
                EXPECT_TRUE(attrs.count("_low-label") && attrs.count("_high-label"));
            }
            // stol throws on text that is not a number, so a missing or malformed limit also fails
            // the test.
            EXPECT_LE(std::stol(attrs["low"]), std::stol(attrs["default"]));
            EXPECT_LE(std::stol(attrs["default"]), std::stol(attrs["high"]));
        }
        // every command line the dialog can produce parses
        for (const char* key : {"arg", "arg-set", "arg-unset"}) {
            if (!attrs.count(key)) continue;
            std::string arg = attrs[key];
            const size_t percent = arg.find('%');
            if (percent != std::string::npos) {
                // The percent sign stands for what the user enters. A number gets its own default
                // and a file field gets a folder, so an argument like "--ground-folder %" is tried
                // as "--ground-folder /tmp".
                arg.replace(percent, 1, tag == "file" ? "/tmp" : attrs["default"]);
            }
            std::vector<std::string> args;
            std::istringstream words(arg);
            // Words are split at white space without any quoting, so "--cars 5" becomes two
            // arguments.
            for (std::string w; words >> w;) args.push_back(w);
            const Parsed p = Parse(args);
            EXPECT_EQ(p.outcome, ParseOutcome::Run) << arg << ": " << p.message;
            ++widgets;
        }
    }
    // This counts the arguments tried, not the elements: a box with both arg-set and arg-unset
    // counts twice. The bound keeps the test from passing on a description in which nothing
    // matched.
    EXPECT_GE(widgets, 12);
    for (const char* needed : {"--cars 5", "--car-size", "--skids", "--ground capture", "--ground desktop",
                               "--ground folder", "--ground-folder", "--detail 0", "--detail 1", "--detail 2",
                               "--tile", "--no-tile", "--sky", "--no-sky", "--main-monitor-only", "--all-monitors",
                               "--delay", "--fps"})
        EXPECT_NE(xml.find(std::string("\"") + needed + (std::strchr(needed, ' ') ? "\"" : "")),
                  std::string::npos)
            << needed;
}

// The dialog passes nothing for a number at its default or a box left clear,
// and the saver then reads the settings file: so an option that overrides a
// stored setting may appear only as a choice of a select that starts with
// "as in Tarvo's settings" (passing nothing), or as the folder field (empty
// passes nothing). Options added to the table later are held to the same.
TEST(CommandLine, TheDialogShowsStoredSettingsOnlyAsChoicesThatStartAsStored)
{
    // which options are stored settings: those the help lists under its settings heading
    std::set<std::string> stored;
    std::istringstream help(HelpText());
    bool inSettings = false;
    for (std::string line; std::getline(help, line);) {
        // A line that starts at the left edge is a heading and switches the flag on or off. Blank
        // and indented lines leave it as it was, so it holds for the whole section.
        if (!line.empty() && line[0] != ' ') inSettings = line.rfind("Settings for this run", 0) == 0;
        std::smatch m;
        if (inSettings && std::regex_search(line, m, std::regex("^  --([a-z-]+)"))) stored.insert(m[1]);
    }
    // If the heading were reworded the set would be empty and no widget could break the rule
    // below, so the test stops here instead.
    ASSERT_GE(stored.size(), 10u);

    const std::string xml = XscreensaverConfig();
    const std::regex widget("<(number|boolean|file|select|option)\\b([^>]*)>");
    // Group 2 is the option's name without dashes, ending at the first space: "--cars 5" gives
    // "cars", the form in which the stored names were collected.
    const std::regex passes("(arg|arg-set|arg-unset)=\"--?([a-z-]+)");
    bool firstOfSelect = false;
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), widget); it != std::sregex_iterator(); ++it) {
        const std::string tag = (*it)[1];
        const std::string attrs = (*it)[2];
        std::smatch m;
        const bool passesSomething = std::regex_search(attrs, m, passes);
        if (tag == "select") {
            // The flag is up from a select to its first option. That option is held to pass
            // nothing and lowers the flag, and the options after it must each pass something.
            firstOfSelect = true;
            continue;
        }
        if (tag == "option") {
            if (firstOfSelect) {
                EXPECT_FALSE(passesSomething) << "the first choice must pass nothing: " << attrs;
                EXPECT_NE(attrs.find(": as in Tarvo's settings\""), std::string::npos) << attrs;
            } else {
                EXPECT_TRUE(passesSomething) << "only the first choice passes nothing: " << attrs;
            }
            firstOfSelect = false;
            continue;
        }
        // The match is read after passesSomething has proved true, since a failed search leaves no
        // option name in it.
        if (passesSomething && stored.count(m[2]) && tag != "file")
            ADD_FAILURE() << "--" << m[2] << " is a stored setting: make it a select, not a <" << tag << ">";
    }
}

// The build writes the installed man page and hack description with the
// program itself; they must be what the table gives today.
TEST(CommandLine, StagedManPageAndHackDescriptionComeFromTheTable)
{
    // The build sets this to a folder beside which the xscreensaver and man folders lie. Without
    // it the test fails rather than being skipped.
    const char* share = std::getenv("TARVO_SHARE_DIR");
    ASSERT_NE(share, nullptr);
    const std::pair<std::string, std::string> files[] = {
        {std::string(share) + "/../xscreensaver/config/tarvo.xml", XscreensaverConfig()},
        {std::string(share) + "/../man/man1/tarvo.1", ManPage()},
    };
    for (const auto& [path, expected] : files) {
        std::ifstream in(path);
        ASSERT_TRUE(in.good()) << path;
        // Reading through stream buffer iterators keeps spaces and line ends, so the comparison
        // covers the whole file to the last newline.
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text, expected) << path;
    }
}

TEST(CommandLine, ReadmeShowsTodaysHelp)
{
    std::string readme = __FILE__;
    // Cuts the source path at its last "/tests/" to get the project's top folder. This needs a
    // compiler call whose path to this file has a folder in front of tests.
    readme = readme.substr(0, readme.rfind("/tests/")) + "/README.md";
    std::ifstream in(readme);
    ASSERT_TRUE(in.good()) << readme;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The fences on both sides make the help the whole content of its block, so an extra or
    // missing line at either end is noticed as well.
    EXPECT_NE(text.find("```\n" + HelpText() + "```\n"), std::string::npos)
        << "paste the output of tarvo --help into README.md";
}

// The ranges of the stored numbers are the parser's: each option takes its
// range's ends and refuses one step past them with the range's own wording.
TEST(CommandLine, StoredNumbersTakeExactlyTheirRanges)
{
    for (int i = 0; i < kSettingCount; ++i) {
        const SettingDescriptor& range = SettingDescriptors()[i];
        // Switches, texts and numbers without a command line option have no range the parser could
        // be asked about.
        if (range.kind != SettingKind::Number || range.option == nullptr) continue;
        SCOPED_TRACE(range.key);
        // Comparing addresses shows that the lookup returns the table's own entry and not merely
        // an equal one.
        EXPECT_EQ(FindSettingByKey(range.key), &range);
        for (const int64_t v : {range.low, range.high, range.def})
            EXPECT_EQ(Parse({std::string("--") + range.option, std::to_string(v)}).outcome, ParseOutcome::Run) << v;
        // For the cars, which go from 0 to 5, these are -1 and 6.
        for (const int64_t v : {range.low - 1, range.high + 1}) {
            const Parsed p = Parse({std::string("--") + range.option, std::to_string(v)});
            EXPECT_EQ(p.outcome, ParseOutcome::Error) << v;
            // Settings whose values have names are left out here, so their error may be worded
            // differently.
            if (range.names == nullptr) {
                EXPECT_NE(p.message.find(RangeText(range)), std::string::npos) << p.message;
            }
        }
        // Clamping brings a number outside the range to the nearest end, where the parser refuses
        // the same number.
        EXPECT_EQ(ClampToRange(range, range.low - 7), range.low);
        EXPECT_EQ(ClampToRange(range, range.high + 7), range.high);
    }
    // An unknown key gives a null pointer, so callers have to test the result before using it.
    EXPECT_EQ(FindSettingByKey("version"), nullptr);
}
