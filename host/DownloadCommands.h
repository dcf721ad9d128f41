// tarvo --downloads and tarvo --download NAME: the download catalogue from a
// terminal, with the checks and messages of the settings window. The fetches
// block, within their bounds.
#pragma once

#include "platform/WebFetch.h"

#include <cstdio>
#include <string>

struct DownloadSource {
    std::string resourceFolder;  // the first car folder
    std::string carFolder;       // the user's car folder: filtered against, installed into
    std::string webHost;         // "WebHost" or --web-host
    FetchLimits catalogueLimits;
    FetchLimits carLimits;
};

// The bounds of the settings window's fetches.
DownloadSource DefaultDownloadSource();

// Prints one line per car type the catalogue offers that the user's folder
// lacks: its name, a tab and its address. 0, or 1 with the error on err.
int ListDownloads(const DownloadSource& source, FILE* out, FILE* err);

// Fetches, checks and installs the car type listed under name. 0 with
// "Installed NAME" and the file on out, or 1 with why not on err.
int DownloadCarType(const DownloadSource& source, const std::string& name, FILE* out, FILE* err);
