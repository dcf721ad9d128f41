// Desktop picture lookup for the desktops Linux users run. Settings kept in
// files are read directly; gsettings and xfconf-query are run without a shell.
#include "host/DesktopPicture.h"

#include "platform/Process.h"
#include "platform/RegularFile.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Finds a wallpaper by asking one lookup per desktop until a path names a regular file. Each
// lookup gets its text from a small settings file or from a command's output, hands it to the
// parser for that format, and returns a path or an empty string. An empty string means "no answer"
// all the way through, so a failure at one step simply lets the search move on. Command answers
// are shared by the whole process in a cache behind a mutex; files are read anew on each lookup.
constexpr int kCommandTimeoutMs = 2000;
// Caps both a settings file and the output of a command; ReadSmallFile drops what lies beyond it.
constexpr size_t kMaxSettingBytes = 64 * 1024;
// Sizes in a GNOME background XML, and KDE's containment and screen numbers,
// are read only up to these; larger ones are not numbers a desktop writes.
constexpr long long kMaxXmlSide = 1 << 20;
constexpr long long kMaxKdeNumber = 1 << 30;

std::string Home()
{
    const char* home = std::getenv("HOME");
    return home != nullptr ? home : "";
}

// A relative XDG_CONFIG_HOME is ignored, as the XDG base directory rules ask, and ~/.config is
// used instead.
std::string ConfigHome()
{
    const char* value = std::getenv("XDG_CONFIG_HOME");
    if (value != nullptr && value[0] == '/') return value;
    return Home() + "/.config";
}

// The first kMaxSettingBytes of a regular file: a FIFO or a device under a
// desktop's file name (~/.fehbg, a background XML) is never opened to block.
std::string ReadSmallFile(const std::string& path)
{
    std::string why;
    const int fd = OpenRegularFile(path.c_str(), &why);
    if (fd < 0) return "";
    std::string text(kMaxSettingBytes, '\0');
    size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = read(fd, &text[got], text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    close(fd);
    text.resize(got);
    return text;
}

// stat follows symbolic links, so a link to a picture passes while a directory does not.
bool IsFile(const std::string& path)
{
    struct stat info = {};
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string Trim(const std::string& s)
{
    const size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    const size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// A whole number written in decimal digits alone (a '-' first for a negative
// one) within [low, high]; anything else, and any number too large for it, is
// no number at all.
bool ParseWhole(const std::string& text, long long low, long long high, long long* out)
{
    long long value = 0;
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character that does not fit, so the stop test refuses "12px".
    // On failure *out keeps its old value, and callers rely on that for their defaults of 0 and
    // -1.
    if (error != std::errc() || stop != end || text.empty() || value < low || value > high) return false;
    *out = value;
    return true;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool EndsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Each desktop query runs once per process: every view, and every lookup of
// the same view, takes the first answer. A different PATH may find a
// different program, so it asks anew.
bool AskDesktop(const std::vector<std::string>& command, std::string* out)
{
    struct Answer {
        bool ran = false;
        std::string printed;
    };
    static std::mutex lock;
    static std::map<std::vector<std::string>, Answer> answers;
    const char* path = std::getenv("PATH");
    std::vector<std::string> key = command;
    key.push_back(path != nullptr ? path : "");
    const std::lock_guard<std::mutex> held(lock);
    const auto known = answers.find(key);
    if (known != answers.end()) {
        *out = known->second.printed;
        return known->second.ran;
    }
    // a program that let one question time out (a desktop daemon that hangs)
    // is not asked again in this run: each question would cost the same wait
    static std::set<std::string> hanging;
    if (hanging.count(command[0]) != 0) {
        out->clear();
        return false;
    }
    Answer& answer = answers[key];
    bool timedOut = false;
    answer.ran = RunAndCapture(command, kCommandTimeoutMs, kMaxSettingBytes, &answer.printed, &timedOut);
    if (timedOut) hanging.insert(command[0]);
    if (!answer.ran) answer.printed.clear();
    *out = answer.printed;
    return answer.ran;
}

std::string GSetting(const std::string& schema, const std::string& key)
{
    std::string out;
    if (!AskDesktop({"gsettings", "get", schema, key}, &out)) return "";
    return ParseGSettingsString(out);
}

// A GNOME background XML names its pictures; anything else is a picture.
std::string ResolvePicture(const std::string& path, const DesktopScreen& screen)
{
    // The XML may yield no path; the empty result then fails IsFile and the search goes on.
    if (EndsWith(path, ".xml")) return PickFromGnomeBackgroundXml(ReadSmallFile(path), screen.width, screen.height);
    return path;
}

std::string FromGnome(const DesktopScreen& screen)
{
    std::string uri;
    if (GSetting("org.gnome.desktop.interface", "color-scheme") == "prefer-dark")
        uri = GSetting("org.gnome.desktop.background", "picture-uri-dark");
    // Reached with an empty uri when the dark style is not preferred, and also when it is but no
    // dark picture is set.
    if (uri.empty()) uri = GSetting("org.gnome.desktop.background", "picture-uri");
    return ResolvePicture(FileUriToPath(uri), screen);
}

std::string FromCinnamon(const DesktopScreen& screen)
{
    return ResolvePicture(FileUriToPath(GSetting("org.cinnamon.desktop.background", "picture-uri")), screen);
}

std::string FromMate(const DesktopScreen& screen)
{
    // This key is taken as a plain path, so it skips the URI decoding that the GNOME and Cinnamon
    // lookups do.
    return ResolvePicture(GSetting("org.mate.background", "picture-filename"), screen);
}

std::string FromKde(const DesktopScreen& screen)
{
    return FileUriToPath(KdeWallpaper(ReadSmallFile(ConfigHome() + "/plasma-org.kde.plasma.desktop-appletsrc"),
                                      screen.monitorIndex));
}

std::string FromXfce(const DesktopScreen& screen)
{
    // The output's name is tried before its number: for HDMI-1 at index 0 the properties asked are
    // monitorHDMI-1, then monitor0.
    std::vector<std::string> monitors;
    if (!screen.outputName.empty()) monitors.push_back(screen.outputName);
    monitors.push_back(std::to_string(screen.monitorIndex));
    for (const std::string& monitor : monitors) {
        std::string out;
        const std::string property = "/backdrop/screen0/monitor" + monitor + "/workspace0/last-image";
        if (AskDesktop({"xfconf-query", "-c", "xfce4-desktop", "-p", property}, &out)) {
            const std::string path = ParseXfconfString(out);
            if (!path.empty()) return path;
        }
    }
    return "";
}

std::string FromFeh(const DesktopScreen& screen)
{
    const std::vector<std::string> pictures = FehPictures(ReadSmallFile(Home() + "/.fehbg"));
    // Also guards the modulo below against a division by zero. With two pictures, monitor 2 gets
    // the first one again.
    if (pictures.empty()) return "";
    // feh repeats its list when there are more monitors than pictures
    return pictures[static_cast<size_t>(screen.monitorIndex) % pictures.size()];
}

std::string FromNitrogen(const DesktopScreen& screen)
{
    return NitrogenPicture(ReadSmallFile(ConfigHome() + "/nitrogen/bg-saved.cfg"), screen.monitorIndex);
}

using Lookup = std::string (*)(const DesktopScreen&);

}  // namespace

std::string ParseGSettingsString(const std::string& printed)
{
    std::string text = Trim(printed);
    // The printed value may carry the type annotation "@s" before the quoted string.
    if (text.rfind("@s ", 0) == 0) text = Trim(text.substr(3));
    // Values without matching quotes, such as numbers or lists, are not strings and give an empty
    // result. The length test keeps a lone quote from counting as both ends.
    if (text.size() < 2 || (text.front() != '\'' && text.front() != '"') || text.back() != text.front()) return "";
    std::string out;
    for (size_t i = 1; i + 1 < text.size(); ++i) {
        // A backslash makes the next character stand for itself, so 'it\'s' gives it's. The bound
        // keeps the closing quote from being taken as an escaped character.
        if (text[i] == '\\' && i + 2 < text.size()) ++i;
        out += text[i];
    }
    return out;
}

std::string FileUriToPath(const std::string& uriOrPath)
{
    const std::string prefix = "file://";
    // A plain path comes back unchanged, so a '%' in its file name is not decoded.
    if (uriOrPath.rfind(prefix, 0) != 0) return uriOrPath;
    std::string out;
    const std::string rest = uriOrPath.substr(prefix.size());
    for (size_t i = 0; i < rest.size(); ++i) {
        // %XX is exactly two hex digits; a '%' without them stands for itself
        const int high = rest[i] == '%' && i + 2 < rest.size() ? HexDigit(rest[i + 1]) : -1;
        const int low = high >= 0 ? HexDigit(rest[i + 2]) : -1;
        // A bad first digit forces low to -1 as well, so this one test covers both digits. The '%'
        // is copied, and the characters after it are handled in the next rounds.
        if (low < 0) {
            out += rest[i];
            continue;
        }
        if (high == 0 && low == 0) return "";  // a NUL can be in no file's path
        // "%20" gives 2 * 16 + 0 = 32, a space. The index then skips both digits, and the loop's
        // own step skips the '%'.
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

std::string ParseXfconfString(const std::string& printed)
{
    // xfconf-query prints the value and a newline; a path holds no NUL
    if (printed.find('\0') != std::string::npos) return "";
    // Only the first line counts; without a newline, find gives npos and substr takes the whole
    // text.
    return Trim(printed.substr(0, printed.find('\n')));
}

std::string PickFromGnomeBackgroundXml(const std::string& xml, int width, int height)
{
    // <size width="W" height="H">path</size> entries of a <file> element, or a plain <file>path</file>
    std::string best;
    // -1 marks that no entry has been taken yet; real scores are never negative.
    long long bestScore = -1;
    size_t at = 0;
    while ((at = xml.find("<size", at)) != std::string::npos) {
        const size_t close = xml.find('>', at);
        const size_t end = xml.find("</size>", at);
        if (close == std::string::npos || end == std::string::npos || end < close) break;
        const std::string tag = xml.substr(at, close - at);
        // an attribute that is absent or no sensible size counts as 0
        auto attribute = [&](const std::string& name) {
            // The leading space stops the name from matching the tail of a longer attribute name.
            const size_t p = tag.find(" " + name + "=\"");
            if (p == std::string::npos) return 0LL;
            // The 3 covers the leading space, the '=' and the opening quote around the name.
            const size_t begin = p + name.size() + 3;
            long long value = 0;
            const size_t quote = tag.find('"', begin);
            if (quote == std::string::npos || !ParseWhole(tag.substr(begin, quote - begin), 0, kMaxXmlSide, &value))
                return 0LL;
            return value;
        };
        // The score is the sum of both side differences. For a 1920x1080 screen, 2560x1440 scores
        // 640 + 360 = 1000 and 1280x1024 scores 640 + 56 = 696, so the latter wins. On a tie the
        // earlier entry stays.
        const long long score = std::llabs(attribute("width") - width) + std::llabs(attribute("height") - height);
        const std::string path = Trim(xml.substr(close + 1, end - close - 1));
        if (!path.empty() && (bestScore < 0 || score < bestScore)) {
            best = path;
            bestScore = score;
        }
        // Searching on from the closing tag is enough to make progress, since "</size>" does not
        // itself contain "<size".
        at = end;
    }
    if (!best.empty()) return best;
    const size_t open = xml.find("<file>");
    if (open == std::string::npos) return "";
    const size_t end = xml.find("</file>", open);
    if (end == std::string::npos) return "";
    return Trim(xml.substr(open + 6, end - open - 6));
}

std::string KdeWallpaper(const std::string& appletsrc, int monitorIndex)
{
    // [Containments][N] holds lastScreen=S; [Containments][N][Wallpaper][org.kde.image][General] holds Image=.
    // Containments are taken in the order of their numbers, which grow as Plasma adds them.
    struct Containment {
        long long lastScreen = -1;
        std::string image;
    };
    // An ordered map with numeric keys puts containment 2 before 10, which sorting the section
    // names as text would not.
    std::map<long long, Containment> containments;
    std::istringstream in(appletsrc);
    std::string line, section, base;
    long long id = -1;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty()) continue;
        if (line.front() == '[') {
            section = line;
            // -1 means the current section belongs to no containment. ParseWhole leaves it so when
            // it refuses the number, and the lines that follow are then skipped.
            id = -1;
            const std::string head = "[Containments][";
            const size_t close = section.find(']', head.size());
            if (section.rfind(head, 0) == 0 && close != std::string::npos &&
                ParseWhole(section.substr(head.size(), close - head.size()), 0, kMaxKdeNumber, &id))
                base = section.substr(0, close + 1);
            continue;
        }
        const size_t eq = line.find('=');
        // The line is split at its first '=', so a path that itself holds one stays whole.
        if (eq == std::string::npos || id < 0) continue;
        const std::string key = line.substr(0, eq);
        const std::string value = line.substr(eq + 1);
        long long screen = -1;
        // The section must be the containment's own, not one nested below it. A refused value such
        // as -1 leaves lastScreen at its default, which equals no monitor index from 0 up.
        if (section == base && key == "lastScreen" && ParseWhole(value, 0, kMaxKdeNumber, &screen))
            containments[id].lastScreen = screen;
        if (section == base + "[Wallpaper][org.kde.image][General]" && key == "Image") containments[id].image = value;
    }
    std::string anyImage;
    for (const auto& [number, c] : containments) {
        // Containments without an image, such as those created by a lastScreen line alone, neither
        // match a screen nor serve as the fallback.
        if (c.image.empty()) continue;
        if (c.lastScreen == monitorIndex) return c.image;
        if (anyImage.empty()) anyImage = c.image;
    }
    return anyImage;  // no containment of this screen: the desktop-wide choice
}

std::vector<std::string> FehPictures(const std::string& fehbg)
{
    // the feh line: feh [options] 'file' 'file' ...; arguments quoted the shell's way
    std::vector<std::string> pictures;
    std::istringstream in(fehbg);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> words;
        std::string word;
        // Kept apart from word itself, because a pair of quotes with nothing between them is a
        // word too, though an empty one.
        bool inWord = false;
        for (size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            if (c == '\'') {
                const size_t end = line.find('\'', i + 1);
                // An unclosed quote ends the scan of this line; the words gathered before it still
                // count.
                if (end == std::string::npos) break;
                // Quoted pieces are appended to the current word, as a shell joins them:
                // 'it'\''s.png' becomes it's.png.
                word += line.substr(i + 1, end - i - 1);
                i = end;
                inWord = true;
            } else if (c == '"') {
                const size_t end = line.find('"', i + 1);
                if (end == std::string::npos) break;
                word += line.substr(i + 1, end - i - 1);
                i = end;
                inWord = true;
            } else if (c == '\\' && i + 1 < line.size()) {
                word += line[++i];
                inWord = true;
            } else if (c == ' ' || c == '\t') {
                if (inWord) words.push_back(word);
                word.clear();
                inWord = false;
            } else {
                word += c;
                inWord = true;
            }
        }
        if (inWord) words.push_back(word);
        // Passes over lines such as "#!/bin/sh" and accepts feh by its bare name or with a folder
        // in front.
        if (words.empty() || (words[0] != "feh" && !EndsWith(words[0], "/feh"))) continue;
        for (size_t i = 1; i < words.size(); ++i)
            if (!words[i].empty() && words[i][0] != '-') pictures.push_back(words[i]);
        // The first feh line decides, even when it names no picture.
        return pictures;
    }
    return pictures;
}

std::string NitrogenPicture(const std::string& config, int monitorIndex)
{
    // [xin_N] per monitor with Xinerama, [:0.0] for the whole screen; file=path
    std::istringstream in(config);
    std::string line, section, monitorFile, anyFile;
    // Monitor 1 looks for the section [xin_1].
    const std::string wanted = "[xin_" + std::to_string(monitorIndex) + "]";
    while (std::getline(in, line)) {
        line = Trim(line);
        if (!line.empty() && line.front() == '[') {
            section = line;
            continue;
        }
        if (line.rfind("file=", 0) != 0) continue;
        const std::string path = line.substr(5);
        if (section == wanted) monitorFile = path;
        // The fallback starts as the first file= line of whatever section, and a whole-screen
        // section replaces it. With [xin_0] holding a.png and [:0.0] holding b.png, monitor 1 gets
        // b.png.
        if (anyFile.empty() || section.rfind("[:", 0) == 0) anyFile = path;
    }
    return monitorFile.empty() ? anyFile : monitorFile;
}

std::string FindDesktopPicture(const DesktopScreen& screen)
{
    // the desktop the user runs is asked first, then the others in a fixed order
    std::vector<Lookup> order;
    const char* current = std::getenv("XDG_CURRENT_DESKTOP");
    const std::string desktops = current != nullptr ? current : "";
    // The variable can hold a colon-separated list such as "ubuntu:GNOME", so a name is searched
    // for inside it.
    auto mentions = [&](const char* name) { return desktops.find(name) != std::string::npos; };
    if (mentions("KDE")) order.push_back(FromKde);
    if (mentions("XFCE")) order.push_back(FromXfce);
    if (mentions("MATE")) order.push_back(FromMate);
    if (mentions("Cinnamon")) order.push_back(FromCinnamon);
    if (mentions("GNOME") || mentions("Unity")) order.push_back(FromGnome);
    // A desktop already queued is listed a second time. For those that run commands the repeat is
    // answered from AskDesktop's cache.
    for (Lookup l : {FromGnome, FromKde, FromXfce, FromMate, FromCinnamon, FromFeh, FromNitrogen}) order.push_back(l);

    for (Lookup lookup : order) {
        const std::string path = lookup(screen);
        // A setting can name a picture that has since been deleted; such a path is passed over and
        // the next desktop is asked.
        if (IsFile(path)) return path;
    }
    return "";
}
