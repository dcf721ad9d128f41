// The folder chooser's navigation and listings. Pictures are listed by the same
// scan that picks the random ground picture, car files by the catalogue's own
// scan, so the list is what will be used.
#include "host/FolderChooser.h"

#include "data/CarData.h"
#include "data/Catalogue.h"
#include "image/Pics.h"
#include "platform/Paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kMaxListed = 2000;  // a folder of tens of thousands of files lists its first ones

std::string WithSlash(std::string folder)
{
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

// "/a/b/" -> "/a/"; "/" stays.
std::string Parent(const std::string& folder)
{
    // Trailing slashes go first, otherwise the last slash found would be the one that ends the
    // path. "/a/b.jpg" gives "/a/" too, which GoTo uses for a file. The result ends in '/', and
    // "/" gives itself.
    std::string f = folder;
    while (f.size() > 1 && f.back() == '/') f.pop_back();
    const size_t slash = f.find_last_of('/');
    return slash == std::string::npos ? std::string("/") : f.substr(0, slash + 1);
}

std::string Tidy(const std::string& typed)
{
    std::string path = typed;
    while (!path.empty() && (path.back() == '\n' || path.back() == ' ' || path.back() == '\r')) path.pop_back();
    while (!path.empty() && path.front() == ' ') path.erase(0, 1);
    if (path.rfind("file://", 0) == 0) path.erase(0, 7);
    path = ExpandHome(path);
    // A relative path is taken from the root, not from the folder shown: "b" becomes "/b".
    if (path.empty() || path.front() != '/') path = "/" + path;
    return path;
}

// folder must end in '/', since names are appended to it directly. *readable tells a folder that
// cannot be opened from one without sub-folders; both return an empty list.
std::vector<std::string> SubFolders(const std::string& folder, bool* readable)
{
    std::vector<std::string> out;
    DIR* const dir = opendir(folder.c_str());
    *readable = dir != nullptr;
    if (dir == nullptr) return out;
    for (const dirent* entry = readdir(dir); entry != nullptr; entry = readdir(dir)) {
        const char* const name = entry->d_name;
        if (name[0] == '.') continue;  // ".", ".." and hidden folders
        // stat follows symbolic links, so a link to a folder is listed and a dangling link is left
        // out.
        struct stat info = {};
        if (stat((folder + name).c_str(), &info) == 0 && S_ISDIR(info.st_mode)) out.push_back(name);
        // The bound is met while reading, before the sort, so a larger folder shows the first 2000
        // in directory order, not in alphabetical order.
        if (static_cast<int>(out.size()) >= kMaxListed) break;
    }
    closedir(dir);
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> CarFiles(const std::string& folder)
{
    std::vector<std::string> out;
    CATALOGUE catalogue;
    std::snprintf(catalogue.dataPath, sizeof catalogue.dataPath, "%s", folder.c_str());
    catalogue.dataPath2[0] = '\0';  // one folder only
    if (!catalogue.BuildDataList()) return out;
    for (int e = 0; e < catalogue.numData && e < kMaxListed; ++e) out.push_back(catalogue.dataList[e].fileName);
    std::sort(out.begin(), out.end());
    return out;
}

const char* WhatToChoose(FolderKind kind)
{
    return kind == FolderKind::Pictures ? "choose a folder of pictures" : "choose a folder of car types";
}

// Shows folder as it is; false when it cannot be listed.
bool Show(FolderChooser* c, const std::string& folder)
{
    // The chooser is changed only after the listing succeeded; on failure it keeps its old folder,
    // lists and selection.
    bool readable = false;
    std::vector<std::string> folders = SubFolders(folder, &readable);
    if (!readable) return false;
    c->folder = folder;
    c->folders = std::move(folders);
    c->files = c->kind == FolderKind::Pictures ? GroundPictureFiles(folder) : CarFiles(folder);
    // An index into the previous folder's list means nothing in the new one.
    c->selected = -1;
    return true;
}

// Shows folder, or the nearest readable folder above it with the reason.
void ShowOrNearest(FolderChooser* c, const std::string& wanted)
{
    const std::string folder = WithSlash(wanted);
    c->problem.clear();
    if (Show(c, folder)) return;
    struct stat info = {};
    const bool exists = stat(folder.c_str(), &info) == 0;
    if (!exists) c->problem = folder + " does not exist: " + WhatToChoose(c->kind);
    else if (!S_ISDIR(info.st_mode)) c->problem = folder + " is not a folder: " + WhatToChoose(c->kind);
    else {
        // errno is meaningful only when access failed. If access allows what opendir refused, EIO
        // stands in, since the error of opendir was not kept.
        const int reason = access(folder.c_str(), R_OK | X_OK) == 0 ? EIO : errno;
        c->problem = folder + " cannot be read (" + std::strerror(reason) + "): " + WhatToChoose(c->kind);
    }
    // For a missing "/x/y/" this tries "/x/", then "/". The test for "/" ends the loop even when
    // the root cannot be listed, because the parent of "/" is "/" again.
    for (std::string up = Parent(folder);; up = Parent(up)) {
        if (Show(c, up) || up == "/") return;
    }
}

}  // namespace

std::vector<std::string> GroundPictureFiles(const std::string& folder)
{
    std::vector<std::string> out = ListPictureFiles(folder.c_str());
    std::sort(out.begin(), out.end());
    return out;
}

void OpenChooser(FolderChooser* c, FolderKind kind, const std::string& start)
{
    // The kind is set first: Show picks the file list by it, and the problem text names it.
    c->kind = kind;
    ShowOrNearest(c, start.empty() ? std::string("/") : Tidy(start));
}

void SelectFolder(FolderChooser* c, int index)
{
    // An index outside the list clears the selection, so code that indexes folders has only to
    // test for a negative value.
    c->selected = index >= 0 && index < static_cast<int>(c->folders.size()) ? index : -1;
}

void OpenSelected(FolderChooser* c)
{
    if (c->selected < 0) return;
    // The joined path is a string of its own, so it stays valid while Show replaces folder and
    // folders.
    ShowOrNearest(c, c->folder + c->folders[static_cast<size_t>(c->selected)]);
}

void GoUp(FolderChooser* c)
{
    if (c->folder == "/") return;
    // The name being left is taken before the chooser moves: "/a/b/" gives "b".
    std::string left = c->folder;
    while (left.size() > 1 && left.back() == '/') left.pop_back();
    left = left.substr(left.find_last_of('/') + 1);
    ShowOrNearest(c, Parent(c->folder));
    // The name can be absent, for instance a hidden folder or one beyond the listing bound; then
    // nothing is selected.
    const auto found = std::find(c->folders.begin(), c->folders.end(), left);
    if (found != c->folders.end()) c->selected = static_cast<int>(found - c->folders.begin());
}

void GoTo(FolderChooser* c, const std::string& path)
{
    std::string target = Tidy(path);
    struct stat info = {};
    // Only an existing regular file is swapped for its folder; a missing path goes on unchanged,
    // so that its problem is reported.
    if (stat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode)) target = Parent(target);
    ShowOrNearest(c, target);
}

std::string ChosenFolder(const FolderChooser& c)
{
    std::string folder = c.selected >= 0 ? c.folder + c.folders[static_cast<size_t>(c.selected)] : c.folder;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

namespace {

// $HOME without its final '/', "" when it is unset or the root.
std::string Home()
{
    const char* const home = std::getenv("HOME");
    std::string out = home != nullptr ? home : "";
    while (!out.empty() && out.back() == '/') out.pop_back();
    return out;
}

}  // namespace

std::string ShortenHome(const std::string& path)
{
    const std::string home = Home();
    // Sharing leading characters is not enough. With home "/home/u", "/home/u/x" becomes "~/x",
    // but "/home/user2" stays because no '/' follows the prefix. The equal-length case is answered
    // first, so the index below is within path.
    if (home.empty() || path.compare(0, home.size(), home) != 0) return path;
    if (path.size() == home.size()) return "~";
    return path[home.size()] == '/' ? "~" + path.substr(home.size()) : path;
}

