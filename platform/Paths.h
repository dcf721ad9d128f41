// Where Tarvo's files live: the resource folder (share/tarvo/ beside the
// executable's bin/, in the build tree and in an installed tree alike), the
// user's car folder and the settings file, after the XDG base directories.
#pragma once

#include <string>

// The folder holding the running executable, without a trailing '/'.
std::string ExecutableFolder();
// share/tarvo beside bin/, with a trailing '/'.
std::string DefaultResourceFolder();
// $HOME when it is an absolute path, else the home folder of the account in
// the password database; "" when there is none. Never a shared folder.
std::string HomeFolder();
// "~" and "~/..." below the home folder, "~user" and "~user/..." below that
// account's: the way a shell would have read a path that was passed without
// one (xscreensaver's dialog writes ~/Pictures). Anything else, and a ~user
// with no such account, stays as it is.
std::string ExpandHome(const std::string& path);
// Each of these is "" when neither its XDG variable nor a home folder is known.
// $XDG_DATA_HOME/tarvo/cars/ (~/.local/share/tarvo/cars/), created when asked.
std::string UserCarFolder(bool create);
// $XDG_CONFIG_HOME/tarvo/qmTarvoSS.toml (~/.config/tarvo/qmTarvoSS.toml).
std::string SettingsFilePath();
// $XDG_STATE_HOME/tarvo/ (~/.local/state/tarvo/), for diagnostics.
std::string StateFolder();
// $XDG_CACHE_HOME/tarvo/ (~/.cache/tarvo/), for what can be made again
// (thumbnails); "" when there is no home folder.
std::string CacheFolder();
// mkdir -p; true when the folder exists afterwards.
bool MakeFolders(const std::string& path);
