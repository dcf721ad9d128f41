// tarvo-pack: builds resource archives and car data files from loose files,
// lists them, checks them the way Tarvo loads them, renders previews, and
// imports and exports car types as glTF models.
// Exit status: 0 done, 1 a file refused or not written, 2 bad usage.
#include "data/CarCheck.h"
#include "platform/Report.h"
#include "platform/ShaderCache.h"
#include "tools/packlib/ArchiveWriter.h"
#include "tools/tarvo-pack/Catalogue.h"
#include "tools/tarvo-pack/GltfCommands.h"
#include "tools/tarvo-pack/Inspect.h"
#include "tools/tarvo-pack/ManPage.h"
#include "tools/tarvo-pack/Pack.h"
#include "tools/tarvo-pack/Preview.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <string>
#include <vector>

namespace {

// The two failing statuses of the program: 1 when a file is refused or cannot be written, 2 when
// the command line itself is wrong.
constexpr int kExitRefused = 1;
constexpr int kExitUsage = 2;

// Returns the status so that a caller can report and leave in one statement; Usage works the same
// way.
int Refuse(const std::string& message)
{
    Say(message);
    return kExitRefused;
}

int Usage(const std::string& message)
{
    Say(message + " (see tarvo-pack --help)");
    return kExitUsage;
}

// Stops at the first bad lump. No file has been opened by then, so callers report the failure as
// bad usage and not as a refused file.
bool ParseLumps(const std::vector<std::string>& texts, std::vector<LumpSpec>* specs, std::string* error)
{
    for (const std::string& text : texts) {
        LumpSpec spec;
        if (!ParseLumpSpec(text, &spec, error)) return false;
        specs->push_back(spec);
    }
    return true;
}

// A car data file that Tarvo would refuse is not written unless forced.
int WriteArchive(const std::string& out, const std::vector<LumpSpec>& specs, const CarFileParams* car, bool force)
{
    // A null car means a resource archive: its lumps are written as read, and neither the paint
    // conversion nor the loader's check applies to it.
    std::vector<LumpOut> lumps;
    std::vector<std::string> notes;
    std::string error;
    if (!ReadLumps(specs, &lumps, &error)) return Refuse(error);
    // With --force a paint that cannot be converted is reported and kept as read. ConvertPaints
    // stops there, so the paints after it stay as read too.
    if (car != nullptr && !ConvertPaints(specs, &lumps, &notes, &error)) {
        if (!force) return Refuse(error + " (--force writes the paint as it is)");
        Say(Report{"", error, "written as it is"});
    }
    const std::vector<uint8_t> bytes = car != nullptr ? WriteCarFile(*car, lumps) : WriteResourceArchive(lumps);
    if (car != nullptr) {
        // The check runs on the finished bytes in memory, before anything is written, so a refusal
        // leaves an existing file at out untouched.
        const CarCheck check = CheckCarBytes(bytes.data(), bytes.size(), out);
        if (!check.usable && !force) return Refuse(out + ": not written: Tarvo would refuse it: " + check.reason + " (--force writes it all the same)");
        if (!check.usable) Say(Report{out, "written although Tarvo will refuse it", check.reason});
    }
    if (!WriteFileAtomically(out, bytes, &error)) return Refuse(error);
    // The summary and the conversion notes appear only once the file has been written.
    std::cout << out << ": " << lumps.size() << " lumps, " << bytes.size() << " bytes\n";
    for (const std::string& note : notes) std::cout << "  note: " << note << "\n";
    return 0;
}

// "WxH", each side 16 to 8192 pixels.
bool ParseSize(const std::string& text, PreviewSize* size)
{
    // "640x480" splits at index 3 into "640" and "480". A second x, as in "640x480x2", stays in
    // the height and fails the digit test.
    const size_t x = text.find_first_of("xX");
    // Both sides must hold something, because the digit test below accepts an empty string and
    // stoi would throw on one.
    if (x == std::string::npos || x == 0 || x + 1 == text.size()) return false;
    const std::string w = text.substr(0, x);
    const std::string h = text.substr(x + 1);
    // Five digits reach 99999 at most, which fits an int, so stoi cannot overflow; the real limits
    // are tested at the end.
    const auto digits = [](const std::string& s) { return s.size() <= 5 && s.find_first_not_of("0123456789") == std::string::npos; };
    if (!digits(w) || !digits(h)) return false;
    size->width = std::stoi(w);
    size->height = std::stoi(h);
    // size has been written by now even when the answer is false, so the caller must not use it
    // after a failure.
    return size->width >= 16 && size->width <= 8192 && size->height >= 16 && size->height <= 8192;
}

}  // namespace

// Builds the whole command table first, then either prints the man page from it or parses the
// arguments and runs the one command chosen. Syntax and limits that concern only the command line
// are settled here, before the functions that open files are called.
int main(int argc, char** argv)
{
    SetReportProgram("tarvo-pack");
    CLI::App app("Builds, lists, checks and previews Tarvo's lump archives: resource archives\n"
                 "(\"PAKF\", such as quillmoor.works and the sky archive b1.qui) and car data files (.car).\n"
                 "A LUMP is TYPE:ALPHAMODE:FILE, with TYPE model, tga, jpeg or a number and ALPHAMODE\n"
                 "0 opaque, 1 colour key, 2 alpha from brightness (or those words); a bare FILE is typed by\n"
                 "its extension (.ms3d, .tga, .jpg, .png, .webp...) and opaque. A car's paints may be any\n"
                 "TGA, PNG, JPEG, WebP or GIF: they are written in the form Tarvo reads, upright.\n"
                 "Exit status: 0 done, 1 a file refused or not written, 2 bad usage.",
                 "tarvo-pack");
    // Exactly one command must be given, so at most one of the parsed() branches at the end
    // applies.
    app.require_subcommand(1);

    // CLI11 keeps references to these variables and fills them during parse, so they have to live
    // in main until the command has run, not in a smaller block.
    std::string resOut;
    std::vector<std::string> resLumps;
    CLI::App* res = app.add_subcommand("res", "write a resource archive from its lumps, in order");
    res->add_option("OUT", resOut, "archive to write (replaced atomically)")->required();
    res->add_option("LUMP", resLumps, "lumps in order; for a sky archive the model first");

    std::string carOut;
    std::vector<std::string> carLumps;
    CarFileParams params;
    // The steering values are read into 32 bits, checked by CLI::Range and narrowed after parsing.
    // They start from the values in params so that the help shows the real defaults.
    uint32_t maxSteer = params.maxSteer;
    uint32_t steerSpeed = params.steerSpeed;
    CLI::App* car = app.add_subcommand("car", "write a car data file: the model lump first, then one lump per paint");
    car->add_option("OUT", carOut, "car data file to write (replaced atomically)")->required();
    car->add_option("LUMP", carLumps, "model:0:FILE.ms3d, then the paints")->required();
    car->add_option("--name", params.name, "display name, at most 39 bytes")->required();
    car->add_option("--scale", params.scale, "model scale in percent")->capture_default_str();
    car->add_option("--mass", params.mass, "mass of the car")->capture_default_str();
    car->add_option("--max-throttle", params.maxThrottle, "throttle the autopilot drives with")->capture_default_str();
    car->add_option("--max-steer", maxSteer, "largest steering angle, thousandths of a radian (0-255)")
        ->check(CLI::Range(0, 255))
        ->capture_default_str();
    car->add_option("--steer-speed", steerSpeed, "gain with which the steering follows its target (0-255)")
        ->check(CLI::Range(0, 255))
        ->capture_default_str();
    car->add_option("--flags", params.flags, "4 no body tilt, 8 reduced body tilt; bit 0 is refused")->capture_default_str();
    bool force = false;
    car->add_flag("--force", force, "write the file even when Tarvo would refuse it");

    std::string listFile;
    CLI::App* list = app.add_subcommand("list", "print an archive's header and lump table");
    list->add_option("FILE", listFile, "archive to list")->required();

    std::string verifyFile;
    CLI::App* verify = app.add_subcommand("verify", "check whether Tarvo would accept an archive, and why not");
    verify->add_option("FILE", verifyFile, "archive to check")->required();

    std::string previewFile;
    std::string previewPng;
    // Taken as text and split by ParseSize after parsing; this default appears in the help in the
    // same WxH form.
    std::string previewSize = "640x480";
    CLI::App* preview = app.add_subcommand("preview", "render the model of lump 0 with its textures into a PNG, headless");
    preview->add_option("FILE", previewFile, "car data file or resource archive with a model in lump 0")->required();
    preview->add_option("OUT", previewPng, "PNG file to write")->required();
    preview->add_option("--size", previewSize, "picture size WxH, 16 to 8192 pixels a side")->capture_default_str();

    std::string catalogueFolder;
    std::string catalogueBase;
    CLI::App* catalogue = app.add_subcommand("catalogue", "write FOLDER/carTypes.plist, the download catalogue of its car data files");
    catalogue->add_option("FOLDER", catalogueFolder, "folder of .car files, as the web server or shared disk shows it")->required();
    catalogue->add_option("BASE-URL", catalogueBase, "address of that folder (https://..., file://...), or . for addresses relative to the catalogue")->required();

    GltfCommands gltf;
    // Adds its commands to the same app. It has to come before the man page is printed, or the
    // page would lack them.
    AddGltfCommands(app, &gltf);

    // the build writes the man page from this very table
    if (argc == 2 && std::string(argv[1]) == "--print-man") {
        // Answered before parse, since the app does not know --print-man and would reject it, and
        // after the last command is added, since the page lists what the app holds at this point.
        std::cout << PackManPage(app);
        return 0;
    }

    // Help arrives as an exception as well. CLI::Success derives from CLI::ParseError, so it must
    // be caught first, or asking for help would end as bad usage.
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& help) {
        // Prints the help and returns 0.
        return app.exit(help);
    } catch (const CLI::ParseError& e) {
        // CLI11 has exit codes of its own for parse errors; going through Usage turns them all
        // into 2.
        return Usage(e.what());
    }

    // A status of zero or more ends the program here; a negative one lets the commands below have
    // their turn.
    const int gltfStatus = RunGltfCommands(gltf);
    if (gltfStatus >= 0) return gltfStatus;
    if (res->parsed()) {
        std::vector<LumpSpec> specs;
        std::string error;
        if (!ParseLumps(resLumps, &specs, &error)) return Usage(error);
        // force is false and has no effect here, as WriteArchive consults it only for car files.
        return WriteArchive(resOut, specs, nullptr, false);
    }
    if (car->parsed()) {
        std::vector<LumpSpec> specs;
        std::string error;
        if (!ParseLumps(carLumps, &specs, &error)) return Usage(error);
        // specs has a first element because LUMP is a required argument, so the index needs no
        // test of its own.
        if (!specs[0].isModel) return Usage("the first lump of a car data file is its model (model:0:FILE.ms3d)");
        for (size_t i = 1; i < specs.size(); i++) {
            if (specs[i].isModel) return Usage("only the first lump of a car data file is a model");
        }
        if (specs.size() < 2) return Usage("a car data file needs at least one paint after the model");
        // Counted in bytes and not letters: an accented letter in UTF-8 takes two or more.
        if (params.name.size() > 39) return Usage("--name is longer than 39 bytes");
        // This holds even with --force, which is looked at only later in WriteArchive. Flags 4 and
        // 12 pass, 5 is 4 + 1 and does not.
        if ((params.flags & 1u) != 0) return Usage("--flags with bit 0 set makes a file Tarvo refuses");
        // The range check during parsing has kept both values within 0 to 255, so the casts lose
        // nothing.
        params.maxSteer = static_cast<uint8_t>(maxSteer);
        params.steerSpeed = static_cast<uint8_t>(steerSpeed);
        return WriteArchive(carOut, specs, &params, force);
    }
    if (list->parsed()) {
        std::string error;
        if (!ListArchive(listFile, std::cout, &error)) return Refuse(error);
        return 0;
    }
    if (verify->parsed()) {
        std::string reason;
        // The reason goes to standard output beneath the lines for the lumps and is also reported
        // through Refuse, which gives status 1.
        if (!VerifyArchive(verifyFile, std::cout, &reason)) {
            std::cout << "refused: " << reason << "\n";
            return Refuse(verifyFile + ": refused: " + reason);
        }
        std::cout << "accepted\n";
        return 0;
    }
    if (preview->parsed()) {
        PreviewSize size;
        // A size that cannot be used is bad usage and ends the command before the archive is
        // opened.
        if (!ParseSize(previewSize, &size)) return Usage("--size must be WxH, 16 to 8192 pixels a side");
        // a full disk under Mesa's shader cache would end the preview with SIGBUS
        const std::string cacheOff = GuardShaderCache();
        // Called before RenderPreview creates an OpenGL context, since the cache has to be settled
        // before Mesa starts to use it. A text that comes back is reported and the preview goes
        // on.
        if (!cacheOff.empty()) Say(cacheOff);
        std::string error;
        if (!RenderPreview(previewFile, previewPng, size, &error)) return Refuse(error);
        std::cout << previewPng << ": " << size.width << " x " << size.height << "\n";
        return 0;
    }
    // The status of WriteCatalogue becomes that of the program.
    if (catalogue->parsed()) return WriteCatalogue(catalogueFolder, catalogueBase, std::cout, std::cerr);
    // parse already rejects a command line without a command, so this is reached when a command
    // was added to the table but given no branch above.
    return Usage("no command given");
}
