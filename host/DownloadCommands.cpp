// The terminal's download catalogue: the same check steps and installer as
// the settings window, run one after the other on this thread.
#include "host/DownloadCommands.h"

#include "data/CarData.h"
#include "data/Catalogue.h"
#include "host/CarInstaller.h"
#include "host/DownloadCatalogue.h"
#include "maths/PrintableText.h"

#include <strings.h>

#include <cstring>
#include <memory>

namespace {

// Runs the download check and the installer in sequence for a terminal, blocking during each
// fetch. Both commands begin with the check, which fetches the catalogue, filters it against the
// installed car files and prints problems to err. Listing then prints the entries, while
// downloading finds one by name, resolves its address, fetches it and installs it. This helper
// leaves an empty folder empty, since adding a slash would turn it into the root.
std::string FolderText(const std::string& folder)
{
    return folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

// The check as the window makes it; false after printing the error. With
// keep, nothing is filtered and the installed car types are handed over.
bool Check(const DownloadSource& source, DownloadCatalogue* d, FILE* err, std::unique_ptr<CATALOGUE>* keep = nullptr)
{
    const std::string url = CatalogueUrl(source.webHost);
    if (url.empty()) {
        // nothing was contacted: no word of a connection
        std::fprintf(err, "tarvo: no web host is set, so there is no catalogue to check (set \"WebHost\" in the "
                          "settings or give --web-host URL)\n");
        return false;
    }
    auto installed = std::make_unique<CATALOGUE>();
    std::snprintf(installed->dataPath, sizeof installed->dataPath, "%s", FolderText(source.resourceFolder).c_str());
    std::snprintf(installed->dataPath2, sizeof installed->dataPath2, "%s", FolderText(source.carFolder).c_str());
    if (!installed->BuildDataList()) installed.reset();  // nothing installed: nothing is filtered
    const FetchResult fetched = FetchUrl(url, source.catalogueLimits, nullptr, nullptr);
    if (fetched.cancelled) {
        std::fprintf(err, "tarvo: stopped before the catalogue arrived (%s)\n", fetched.error.c_str());
        return false;
    }
    CheckFetchedCatalogue(d, fetched, keep != nullptr ? nullptr : installed.get());
    // the server's words and addresses are printed escaped
    if (d->status.rfind("Error!", 0) == 0) {
        std::fprintf(err, "tarvo: %s (%s)\n", d->status.c_str(), PrintableText(d->detail).c_str());
        return false;
    }
    if (!d->status.empty()) std::fprintf(err, "tarvo: %s (%s)\n", d->status.c_str(), PrintableText(d->detail).c_str());
    if (keep != nullptr) *keep = std::move(installed);
    return true;
}

}  // namespace

DownloadSource DefaultDownloadSource()
{
    DownloadSource source;
    source.catalogueLimits = CatalogueFetchLimits();
    source.carLimits = CarFetchLimits();
    return source;
}

int ListDownloads(const DownloadSource& source, FILE* out, FILE* err)
{
    DownloadCatalogue d;
    if (!Check(source, &d, err)) return 1;
    int listed = 0;
    for (uint32_t k = 0; k < d.numDownloads; ++k) {
        // the check left out every entry the install would refuse
        std::string address, why;
        CarAddress(d.catalogueUrl, d.downloadData[k].url, &address, &why);
        std::fprintf(out, "%s\t%s\n", PrintableText(d.downloadData[k].name).c_str(), PrintableText(address).c_str());
        ++listed;
    }
    if (listed == 0) std::fprintf(err, "tarvo: no car types to download\n");
    return 0;
}

int DownloadCarType(const DownloadSource& source, const std::string& name, FILE* out, FILE* err)
{
    DownloadCatalogue d;
    std::unique_ptr<CATALOGUE> installed;
    if (!Check(source, &d, err, &installed)) return 1;
    // names are matched in any case: "racer" finds "Racer"
    const DOWNLOADDATA* entry = nullptr;
    for (uint32_t k = 0; k < d.numDownloads && entry == nullptr; ++k)
        if (strcasecmp(name.c_str(), d.downloadData[k].name) == 0) entry = &d.downloadData[k];
    const std::string shown = PrintableText(entry != nullptr ? entry->name : name);
    if (entry == nullptr) {
        // left out of the list because the install would refuse it: say why
        for (const auto& [refusedName, why] : d.refused) {
            if (strcasecmp(name.c_str(), refusedName.c_str()) != 0) continue;
            std::fprintf(err, "tarvo: Not installed: %s\n", PrintableText(why).c_str());
            return 1;
        }
        std::fprintf(err, "tarvo: the catalogue offers no car type \"%s\" (see --downloads)\n", shown.c_str());
        return 1;
    }
    if (installed != nullptr && EntryInstalled(installed.get(), d.catalogueUrl, *entry)) {
        std::fprintf(err, "tarvo: %s is installed already in %s; nothing was fetched\n", shown.c_str(),
                     PrintableText(installed->dataPath2).c_str());
        return 1;
    }
    std::string address, why;
    if (!CarAddress(d.catalogueUrl, entry->url, &address, &why)) {
        std::fprintf(err, "tarvo: Not installed: %s\n", PrintableText(why).c_str());
        return 1;
    }
    const FetchResult car = FetchUrl(address, source.carLimits, nullptr, nullptr);
    if (car.cancelled) {
        std::fprintf(err, "tarvo: Not installed: %s: stopped before it arrived, nothing was written (%s)\n",
                     shown.c_str(), car.error.c_str());
        return 1;
    }
    if (!car.ok) {
        std::fprintf(err, "tarvo: Not installed: %s could not be fetched: %s\n", shown.c_str(),
                     PrintableText(car.error).c_str());
        return 1;
    }
    const InstallResult result = InstallCarBytes(source.carFolder, address, entry->name, car.body);
    if (!result.ok) {
        std::fprintf(err, "tarvo: %s\n", PrintableText(result.message).c_str());
        return 1;
    }
    std::fprintf(out, "%s as %s\n", PrintableText(result.message).c_str(), PrintableText(result.path).c_str());
    return 0;
}
