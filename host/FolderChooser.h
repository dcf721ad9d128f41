// The folder chooser of the settings window without its drawing: one folder at
// a time with its sub-folders and the files that will be used from it (the
// pictures the ground picture picks from, or the car data files the catalogue
// takes), a selection, going in and up, and a typed path.
#pragma once

#include <string>
#include <vector>

enum class FolderKind { Pictures, Cars };

struct FolderChooser {
    FolderKind kind = FolderKind::Pictures;
    std::string folder;                // the folder shown, ends in '/'
    std::vector<std::string> folders;  // its sub-folders, sorted
    std::vector<std::string> files;    // what will be used from it, sorted
    int selected = -1;                 // index into folders, -1 for none
    std::string problem;               // why the folder asked for is not the one shown, or ""
};

// Shows start, or when it is missing or unreadable the nearest folder above it
// that can be read, with the reason in problem.
void OpenChooser(FolderChooser* chooser, FolderKind kind, const std::string& start);
// A single click: selects a sub-folder without entering it.
void SelectFolder(FolderChooser* chooser, int index);
// A double click or Enter: enters the selected sub-folder.
void OpenSelected(FolderChooser* chooser);
// The up button or Backspace: the folder above, with the one left selected.
void GoUp(FolderChooser* chooser);
// A typed or pasted path ("~/" is the home folder); a file's path shows its folder.
void GoTo(FolderChooser* chooser, const std::string& path);
// What Choose takes: the selected sub-folder, else the folder shown; without
// a final '/' (except "/").
std::string ChosenFolder(const FolderChooser& chooser);

// A path as the window shows it: under the home folder ($HOME) it starts with
// "~/" (ExpandHome reads it back). Anything else stays.
std::string ShortenHome(const std::string& path);

// The pictures of a folder and its subfolders that a random ground picture is
// picked from, as paths relative to the folder, sorted.
std::vector<std::string> GroundPictureFiles(const std::string& folder);
