// tarvo-resgen: paints Tarvo's own resources and writes them into the share
// folder: the resource archive "quillmoor.works" (pictures listed in the
// manifest), the sky archive "b1.qui" (sky model and its textures) and the
// default ground picture. Same inputs, same bytes.
//
//   tarvo-resgen --manifest resources/pictures.txt --fonts DIR --out DIR [--preview DIR] [--icons DIR]
//
// The out folder gets quillmoor.works, b1.qui and backgrounds/default.jpg; the
// icons folder gets the program's icon as a hicolor theme holds it.
#include "tools/resgen/Encode.h"
#include "tools/resgen/Manifest.h"
#include "tools/resgen/Pictures.h"
#include "tools/resgen/Sky.h"
#include "tools/resgen/TextRaster.h"

#include "platform/Report.h"
#include "tools/packlib/ArchiveWriter.h"
#include "tools/packlib/Ms3dWriter.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Arguments {
    std::string manifest;
    std::string fonts;
    std::string out;
    std::string preview;  // empty: no PNG copies
    std::string icons;    // empty: no icons
};

bool ParseArguments(int argc, char** argv, Arguments* args)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const std::string value = argv[i + 1];
        if (key == "--manifest") args->manifest = value;
        else if (key == "--fonts") args->fonts = value;
        else if (key == "--out") args->out = value;
        else if (key == "--preview") args->preview = value;
        else if (key == "--icons") args->icons = value;
        else return false;
    }
    return argc % 2 == 1 && !args->manifest.empty() && !args->fonts.empty() && !args->out.empty();
}

// Every picture of the manifest is drawn blended over the scene, so each
// keeps its alpha.
bool Paint(const FontSet& fonts, const PictureEntry& entry, Canvas* canvas, std::string* error)
{
    if (entry.painter == "logo") *canvas = PaintLogo(fonts, entry.text, entry.width, entry.height);
    else if (entry.painter == "banner") *canvas = PaintBanner(fonts, entry.text, entry.width, entry.height);
    else if (entry.painter == "emblem") *canvas = PaintEmblem(fonts, entry.text, entry.width, entry.height);
    else if (entry.painter == "strip") *canvas = PaintStrip(fonts, entry.text, entry.width, entry.height);
    else if (entry.painter == "shadow") *canvas = PaintShadow(entry.width, entry.height);
    else if (entry.painter == "chequer") *canvas = PaintChequer(entry.width, entry.height);
    else {
        *error = "lump " + std::to_string(entry.lump) + ": unknown painter \"" + entry.painter + "\"";
        return false;
    }
    return true;
}

bool Save(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::string error;
    if (!WriteFileAtomically(path, bytes, &error)) {
        Say(error);
        return false;
    }
    return true;
}

bool Preview(const Arguments& args, const std::string& name, const Canvas& canvas, bool withAlpha)
{
    if (args.preview.empty()) return true;
    std::string error;
    if (!WritePreviewPng(args.preview + "/" + name + ".png", canvas, withAlpha, &error)) {
        Say(error);
        return false;
    }
    return true;
}

bool BuildResourceArchive(const Arguments& args, const FontSet& fonts)
{
    std::vector<PictureEntry> entries;
    std::string error;
    if (!ReadManifest(args.manifest, &entries, &error)) {
        Say(error);
        return false;
    }
    std::vector<LumpOut> lumps;
    for (const PictureEntry& entry : entries) {
        Canvas canvas(1, 1, Rgba{});
        if (!Paint(fonts, entry, &canvas, &error)) {
            Say(Report{args.manifest, error, ""});
            return false;
        }
        lumps.push_back(TgaLump(canvas));
        if (!Preview(args, "lump" + std::to_string(entry.lump) + "-" + entry.painter, canvas, true)) return false;
    }
    return Save(args.out + "/quillmoor.works", WriteResourceArchive(lumps));
}

// JPEG quality of the sky and the ground picture: soft gradients band and
// block at lower settings.
constexpr int kJpegQuality = 92;

bool BuildSkyArchive(const Arguments& args)
{
    struct PartSize {
        SkyPart part;
        const char* name;
        int width;
        int height;
    };
    // About 11 texels a degree along the horizon and 17 in the dome.
    const PartSize parts[kSkyPartCount] = {
        {SkyPart::Dome, "sky-dome", 2048, 2048},
        {SkyPart::Horizon, "sky-horizon", 4096, 512},
        {SkyPart::Below, "sky-below", 256, 256},
    };
    std::string names[kSkyPartCount];
    std::vector<LumpOut> lumps(1);
    for (int i = 0; i < kSkyPartCount; ++i) {
        const Canvas canvas = PaintSkyPart(parts[i].part, parts[i].width, parts[i].height);
        names[i] = std::string(parts[i].name) + ".jpg";
        LumpOut lump;
        std::string error;
        if (!EncodeJpegBytes(canvas, kJpegQuality, &lump.bytes, &error)) {
            Say(Report{parts[i].name, error, ""});
            return false;
        }
        lump.type = 3;
        lumps.push_back(lump);
        if (!Preview(args, parts[i].name, canvas, false)) return false;
    }
    lumps[0].bytes = WriteMs3d(BuildSkyModel(names));
    lumps[0].type = 0;  // the model is found by its place, lump 0; texture loaders skip it
    return Save(args.out + "/b1.qui", WriteResourceArchive(lumps));
}

bool BuildBackground(const Arguments& args)
{
    const Canvas canvas = PaintBackground(1920, 1080);
    std::vector<uint8_t> bytes;
    std::string error;
    if (!EncodeJpegBytes(canvas, kJpegQuality, &bytes, &error)) {
        Say(Report{"default background", error, ""});
        return false;
    }
    const std::string folder = args.out + "/backgrounds";
    std::error_code code;
    std::filesystem::create_directories(folder, code);
    if (code) {
        Say(Report{folder, code.message(), ""});
        return false;
    }
    return Save(folder + "/default.jpg", bytes) && Preview(args, "background", canvas, false);
}

// The emblem at each size a hicolor theme looks for: icons/hicolor/NxN/apps/tarvo.png.
bool BuildIcons(const Arguments& args, const FontSet& fonts)
{
    if (args.icons.empty()) return true;
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        const std::string side = std::to_string(size);
        const std::string folder = args.icons + "/hicolor/" + side + "x" + side + "/apps";
        std::error_code code;
        std::filesystem::create_directories(folder, code);
        std::string error;
        if (code) error = code.message();
        else WriteRgbaPng(folder + "/tarvo.png", PaintEmblem(fonts, "T", size, size), &error);
        if (!error.empty()) {
            Say(Report{folder, error, ""});
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    SetReportProgram("tarvo-resgen");
    Arguments args;
    if (!ParseArguments(argc, argv, &args)) {
        SayPlain("usage: tarvo-resgen --manifest FILE --fonts DIR --out DIR [--preview DIR] [--icons DIR]");
        return 2;
    }
    FontSet fonts;
    std::string error;
    if (!LoadFontSet(args.fonts, &fonts, &error)) {
        Say(error);
        return 1;
    }
    if (!BuildResourceArchive(args, fonts)) return 1;
    if (!BuildSkyArchive(args)) return 1;
    if (!BuildBackground(args)) return 1;
    if (!BuildIcons(args, fonts)) return 1;
    return 0;
}
