// Writes the fuzz targets' seed corpora with the project's own writers:
// archives, TGA images, MS3D models, glTF files and property lists, small and
// valid, one file each; and small pictures of each format, settings files,
// selection strings, desktop settings and command lines.
// Usage: tarvo-fuzz-seeds FOLDER (makes one folder per target: FOLDER/archives, FOLDER/tga, ...).
#include "platform/PictureCodec.h"
#include "support/CarFixture.h"
#include "support/PictureBytes.h"
#include "support/PlistFixture.h"
#include "tools/packlib/ArchiveWriter.h"
#include "tools/packlib/CarRig.h"
#include "tools/packlib/GltfExport.h"
#include "tools/packlib/Ms3dWriter.h"
#include "tools/packlib/TgaWriter.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {
using Bytes = std::vector<uint8_t>;

// Makes the folder, then writes the file whole. A failed write is reported here and returns false,
// while a folder that cannot be made throws, since create_directories is called without an error
// code. Callers gather the result with &=, which always runs its right side, so one failed seed
// does not keep the later ones from being written.
bool Put(const std::filesystem::path& folder, const std::string& name, const Bytes& bytes)
{
    std::string error;
    std::filesystem::create_directories(folder);
    if (WriteFileAtomically((folder / name).string(), bytes, &error)) return true;
    std::fprintf(stderr, "tarvo-fuzz-seeds: %s\n", error.c_str());
    return false;
}

// Builds a test picture whose rows exercise both packet kinds of run-length coding. Every pixel of
// the first row has v = 40, so at 24 bits each is 40, 90, 140. From the second row on, neighbours
// differ by 9 and no run forms. The cast wraps large values: in a 5 x 4 picture the last pixel has
// v = 19 * 9 = 171, and its third channel is 271 - 256 = 15.
Bytes Tga(int width, int height, int bpp, bool runLength)
{
    Bytes pixels;
    for (int i = 0; i < width * height; ++i) {
        const int v = i < width ? 40 : i * 9;  // a run in the first row
        for (int c = 0; c < bpp / 8; ++c) pixels.push_back(static_cast<uint8_t>(v + c * 50));
    }
    return WriteTga(pixels.data(), width, height, bpp, runLength);
}

// Takes the characters as they stand, with no terminating zero, so a text seed holds exactly what
// its literal shows.
Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Seeds of the targets that read pictures in other formats and text.
bool PutPictureAndTextSeeds(const std::filesystem::path& root)
{
    bool ok = true;
    // One array serves both PNG seeds, because both have 12-byte rows: 3 pixels of 4 bytes, or 4
    // pixels of 3 bytes. Two rows use all 24 bytes either way, so a change of size here must keep
    // both calls within the array.
    const unsigned char rgba[3 * 2 * 4] = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0,
                                           9, 9, 9, 255, 200, 100, 50, 255, 1, 2, 3, 4};
    std::string error;
    // The PNG writer is handed a path directly and does not go through Put, which makes the folder
    // for the other seeds.
    std::filesystem::create_directories(root / "png");
    ok &= WritePngFile((root / "png" / "rgba.png").string(), rgba, 3, 2, 12, 32, &error);
    ok &= WritePngFile((root / "png" / "rgb.png").string(), rgba, 4, 2, 12, 24, &error);
    ok &= Put(root / "gif", "frame.gif", Gif(4, 3, 1, 1, 2, 2, {0, 1, 2, 3}, -1));
    ok &= Put(root / "gif", "transparent.gif", Gif(3, 1, 0, 0, 3, 1, {0, 1, 2}, 1, true));
    ok &= Put(root / "webp", "solid.webp", SolidWebp(3, 2, 10, 200, 30, 128));
    ok &= Put(root / "svg", "shapes.svg",
              Text("<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"20\">"
                   "<defs><linearGradient id=\"g\"><stop offset=\"0\" stop-color=\"red\"/>"
                   "<stop offset=\"1\" stop-color=\"#00f\"/></linearGradient></defs>"
                   "<rect width=\"20\" height=\"20\" fill=\"url(#g)\"/>"
                   "<path d=\"M20 0 L40 20 Q30 0 20 20 Z\" fill=\"#0f0\" opacity=\"0.5\"/>"
                   "<circle cx=\"30\" cy=\"10\" r=\"5\" stroke=\"black\"/><text x=\"2\" y=\"18\">T</text></svg>"));
    ok &= Put(root / "svg", "viewbox.svg", Text("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 30 10\"/>"));

    ok &= Put(root / "settings", "full.toml",
              Text("# Tarvo's settings\nBGPath = '/usr/share/backgrounds/'\nBGRes = 1\nBGType = 2\n"
                   "CarSelection = 'a.car#b.car###'\nCarSize = 50\nMainMonitorOnly = false\nNumCars = 5\n"
                   "NumSkids = 1000\nTileBG = true\nWantSky = true\nversion = '1.0.1a'\n"
                   "CarFolder = \"/home/u/cars\\u00e9\"\nWebHost = \"\"\"https://example.invalid\"\"\"\n"));
    // Valid TOML whose values have unexpected kinds: a string and a boolean where numbers belong,
    // 3e6, which TOML reads as a float and not an integer, and a table.
    ok &= Put(root / "settings", "kinds.toml", Text("NumCars = 'five'\nCarSize = true\nNumSkids = 3e6\n[table]\nx = 1\n"));

    ok &= Put(root / "selection", "three.txt", Text("a.car\nb.car\nc d.car\n\na.car#c d.car###"));
    // The first name contains '#', the character that also stands between names in the selection
    // string below it, and that string has empty places at its start, middle and end.
    ok &= Put(root / "selection", "odd.txt", Text("x#y.car\nb.car\n\n#b.car##x#y.car#"));

    ok &= Put(root / "desktop", "gsettings.txt", Text("'file:///usr/share/backgrounds/a%20b.jpg'\n"));
    ok &= Put(root / "desktop", "gnome.xml",
              Text("<background><static><file><size width=\"1024\" height=\"768\">/bg/small.jpg</size>"
                   "<size width=\"1920\" height=\"1080\">/bg/hd.jpg</size></file></static></background>"));
    ok &= Put(root / "desktop", "appletsrc",
              Text("[Containments][2]\nlastScreen=1\n[Containments][2][Wallpaper][org.kde.image][General]\n"
                   "Image=file:///pics/right.png\n[Containments][9]\nlastScreen=0\n"));
    // The two paths are quoted differently: the first in single quotes, the second in double
    // quotes with an escaped double quote inside, so a reader that stops at the next quote
    // character would cut it short.
    ok &= Put(root / "desktop", "fehbg", Text("#!/bin/sh\nfeh --no-fehbg --bg-fill '/pics/one.jpg' \"/pics/t\\\"wo.png\"\n"));
    ok &= Put(root / "desktop", "nitrogen.cfg", Text("[xin_0]\nfile=/pics/a.jpg\nmode=5\n[:0.0]\nfile=/pics/all.jpg\n"));
    ok &= Put(root / "desktop", "xfconf.txt", Text("/usr/share/backgrounds/xfce/xfce-blue.jpg\n"));

    // Lays out a command line with a zero byte after every word, the last one included. The words
    // {"--seed", "7"} become nine bytes: six letters and dashes, a zero, the digit and a zero.
    const auto words = [](std::initializer_list<const char*> list) {
        Bytes b;
        for (const char* w : list) {
            b.insert(b.end(), w, w + std::strlen(w));
            b.push_back(0);
        }
        return b;
    };
    // Options appear in both forms, with the value as the next word (--size 320x200) and joined by
    // '=' (--seconds=2), so that mutation starts from either.
    ok &= Put(root / "cmdline", "render", words({"--render", "out.png", "--size", "320x200", "--seconds=2", "--seed", "7"}));
    ok &= Put(root / "cmdline", "saver", words({"-root", "-delay", "20000", "-fps", "--cars=3", "--car-size", "400"}));
    ok &= Put(root / "cmdline", "window", words({"--window-id", "0x1a00007", "--ground-folder", "/pics", "--detail", "2"}));
    ok &= Put(root / "cmdline", "help", words({"--help"}));
    if (!ok) std::fprintf(stderr, "tarvo-fuzz-seeds: %s\n", error.c_str());
    return ok;
}

// A minimal model that still fills every table: four vertices, two triangles in one group, one
// material and two joints, the second animated. The tables refer to each other by index or name,
// so adding or reordering entries means adjusting those references too.
Bytes Model()
{
    Ms3dModelOut m;
    m.vertices.resize(4);
    m.vertices[1].position[0] = 1.0f;
    m.vertices[2].position[2] = 1.0f;
    m.vertices[3].position[1] = 1.0f;
    // Index 1 is the wheel, by its place in m.joints below; swapping the joints there would move
    // this vertex to the root.
    m.vertices[3].boneId = 1;
    for (int i = 0; i < 2; ++i) {
        Ms3dTriangleOut t;
        t.vertexIndices[0] = 0;
        // The triangles fan out from vertex 0: i = 0 gives 0, 1, 2 and i = 1 gives 0, 2, 3, so all
        // four vertices are used and no index passes the last one.
        t.vertexIndices[1] = static_cast<uint16_t>(1 + i);
        t.vertexIndices[2] = static_cast<uint16_t>(2 + i);
        m.triangles.push_back(t);
    }
    Ms3dGroupOut g;
    g.name = "body";
    g.triangleIndices = {0, 1};
    g.materialIndex = 0;
    m.groups.push_back(g);
    Ms3dMaterialOut mat;
    mat.name = "paint";
    mat.texture = "paint.tga";
    m.materials.push_back(mat);
    Ms3dJointOut root;
    root.name = "root";
    Ms3dJointOut wheel;
    wheel.name = "wheel";
    // The parent is given by name, so this text must match root.name exactly.
    wheel.parentName = "root";
    wheel.position[0] = 0.5f;
    // Two different rotation keys give a reader something to interpolate between, while the single
    // translation key covers a track that has only one.
    wheel.rotKeys = {{0.0f, {0.0f, 0.0f, 0.0f}}, {1.0f, {1.0f, 0.0f, 0.0f}}};
    wheel.transKeys = {{0.0f, {0.0f, 0.0f, 0.0f}}};
    m.joints = {root, wheel};
    m.totalFrames = 24;
    return WriteMs3d(m);
}
// A small rigged car, a box body and one triangle per wheel, as tarvo-pack
// export writes it; the carFrame record is left out, so that the importer
// turns, scales and sets it down.
bool GltfSeed(const std::filesystem::path& folder, const Bytes& paint)
{
    Ms3dModelOut m;
    WheelCentres w;
    w.frontLeft = RigPoint{0.8f, 0.3f, 1.2f};
    w.frontRight = RigPoint{-0.8f, 0.3f, 1.2f};
    w.rearLeft = RigPoint{0.8f, 0.3f, -1.2f};
    w.rearRight = RigPoint{-0.8f, 0.3f, -1.2f};
    m.joints = CarRig(w);
    // The order must be that of the rig's wheel joints, because the loop below gives centres[j]
    // the bone 7 + j: rear left 7, rear right 8, front left 9, front right 10.
    const RigPoint* centres[4] = {&w.rearLeft, &w.rearRight, &w.frontLeft, &w.frontRight};
    // Adds one triangle with three vertices of its own, all on one bone, and a group holding just
    // that triangle. It lies in a plane of constant x. The rear left wheel, at (0.8, 0.3, -1.2)
    // with size 0.3, gets the corners (0.8, 0, -1.2), (0.8, 0.6, -1.2) and (0.8, 0, -0.9).
    const auto tri = [&m](int bone, float x, float y, float z, float size) {
        const uint16_t first = static_cast<uint16_t>(m.vertices.size());
        for (int k = 0; k < 3; ++k) {
            Ms3dVertexOut v;
            v.position[0] = x;
            v.position[1] = y + (k == 1 ? size : -size);
            v.position[2] = z + (k == 2 ? size : 0.0f);
            v.boneId = static_cast<int8_t>(bone);
            m.vertices.push_back(v);
        }
        Ms3dTriangleOut t;
        t.vertexIndices[0] = first;
        t.vertexIndices[1] = static_cast<uint16_t>(first + 1);
        t.vertexIndices[2] = static_cast<uint16_t>(first + 2);
        t.s[1] = 1.0f;
        t.t[2] = 1.0f;
        Ms3dGroupOut g;
        g.name = "part";
        // The count before the push is the index the triangle is about to get, so this line has to
        // stay ahead of the push_back below it.
        g.triangleIndices = {static_cast<uint16_t>(m.triangles.size())};
        m.triangles.push_back(t);
        m.groups.push_back(g);
    };
    for (int j = 0; j < 4; ++j) tri(7 + j, centres[j]->x, centres[j]->y, centres[j]->z, 0.3f);
    tri(kBody, 0.0f, 0.8f, 0.0f, 2.0f);
    CarFileParams car;
    car.name = "Seed car";
    // The exporter takes a path, so the car is written out only to be read back. It is removed
    // before the result is looked at, so that it does not stay among the glTF seeds even when the
    // export fails.
    const std::filesystem::path carPath = folder / "seed.car";
    if (!Put(folder, "seed.car", WriteCarFile(car, {{WriteMs3d(m), 0, 0}, {paint, 1, 0}}))) return false;
    Bytes glb;
    std::vector<std::string> notes;
    std::string error;
    const bool exported = ExportCar(carPath.string(), &glb, &notes, &error);
    std::filesystem::remove(carPath);
    if (!exported) {
        std::fprintf(stderr, "tarvo-fuzz-seeds: %s\n", error.c_str());
        return false;
    }
    // The record is blanked with as many spaces as it had characters, 13 here. The lengths stored
    // in the binary glTF therefore still hold, and JSON allows spaces between members. The comma
    // goes with it, or the object would no longer parse. When the text is not found, the file is
    // kept unchanged.
    const std::string frame = "\"carFrame\":1,";
    std::string text(glb.begin(), glb.end());
    const size_t at = text.find(frame);
    if (at != std::string::npos) text.replace(at, frame.size(), std::string(frame.size(), ' '));
    return Put(folder, "car.glb", Bytes(text.begin(), text.end()));
}
}  // namespace

// Download catalogues: the text form with comments, escapes, a dictionary and
// data, XML, and a binary list of two strings.
bool PlistSeeds(const std::filesystem::path& root)
{
    // Besides comments and bare words, the quoted string holds an escaped quote, a \U escape in
    // hexadecimal and one in octal, where \101 is 65, the letter A. The list ends with an array
    // inside an array.
    const std::string text = "// cars\n( \"Racer;https://h/r.car\", Bare, 'q\\\"\\U00e9\\101',\n"
                             "  /* c */ { k = v; }, <0fbd>, ( () ) )\n";
    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><array>"
                            "<string>Racer;r.car</string><integer>3</integer><dict><key>k</key><data>AAE=</data>"
                            "</dict></array></plist>\n";
    const std::string bin = BinaryPlistOfStrings({"Racer;r.car", "Truck;t.car"});
    const auto bytes = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
    // nested 100,000 arrays deep: it overflowed the stack inside libplist
    std::vector<PlistObject> deep;
    // Object i is an array whose only element is object i + 1. Object 0 is the outermost, and
    // object 99,999 refers to 100,000, the string pushed after the loop; without that string the
    // last reference would point past the end.
    for (uint64_t i = 0; i < 100000; ++i) deep.push_back({0xA, {i + 1}, {}});
    deep.push_back({0, {}, AsciiPlistObject("Racer;r.car")});
    // Unlike the &= chains, this stops at the first seed that fails; the ones after it are not
    // written.
    return Put(root / "plisttext", "cars.plist", bytes(text)) && Put(root / "plist", "cars.xml", bytes(xml)) &&
           Put(root / "plist", "cars.bplist", bytes(bin)) && Put(root / "plist", "deep.bplist", BinaryPlist(deep));
}

// Exits with 2 for a wrong argument count, 1 when any seed could not be written and 0 otherwise.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: tarvo-fuzz-seeds FOLDER\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    const Bytes model = Model();
    bool ok = true;
    ok &= Put(root / "tga", "raw24.tga", Tga(4, 3, 24, false));
    ok &= Put(root / "tga", "raw32.tga", Tga(3, 2, 32, false));
    ok &= Put(root / "tga", "rle24.tga", Tga(5, 4, 24, true));
    ok &= Put(root / "tga", "rle32.tga", Tga(4, 4, 32, true));
    ok &= Put(root / "ms3d", "model.ms3d", model);
    // The paint reader takes the loader's TGAs and every other kind: an ID
    // field with a top-left origin, colour-mapped raw and run-length, grey
    // run-length and 16-bit.
    ok &= Put(root / "painttga", "rle32.tga", Tga(4, 4, 32, true));
    ok &= Put(root / "painttga", "id-top-left.tga", Bytes{2, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 24, 0x20, 'I', 'D', 1, 2, 3, 4, 5, 6});
    ok &= Put(root / "painttga", "mapped.tga",
              Bytes{0, 1, 1, 0, 0, 2, 0, 24, 0, 0, 0, 0, 2, 0, 2, 0, 8, 0, 10, 20, 30, 40, 50, 60, 0, 1, 1, 0});
    ok &= Put(root / "painttga", "mapped-rle.tga", Bytes{0, 1, 9, 1, 0, 2, 0, 16, 0, 0, 0, 0, 3, 0, 1, 0, 8, 0, 0x1F, 0x80, 0xE0, 0x03, 0x81, 1, 0, 2});
    ok &= Put(root / "painttga", "grey-rle.tga", Bytes{0, 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 8, 0, 0x81, 255, 0x01, 0, 128});
    ok &= Put(root / "painttga", "bits16.tga", Bytes{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 16, 1, 0x1F, 0x80, 0xE0, 0x03});

    // The same lumps go into both container kinds, so the two archive seeds differ only in what
    // their writers put around them. The second field follows the content: 0 for the model, 1 for
    // a TGA, 3 for a JPEG.
    const std::vector<LumpOut> lumps = {{model, 0, 0}, {Tga(2, 2, 24, true), 1, 1}, {Tga(2, 1, 32, false), 1, 0},
                                        {Bytes{0xFF, 0xD8, 0xFF, 0xD9}, 3, 0}};
    CarFileParams car;
    car.name = "Seed car";
    ok &= Put(root / "archives", "seed.car", WriteCarFile(car, lumps));
    ok &= Put(root / "archives", "seed.pak", WriteResourceArchive(lumps));
    // No lumps at all: the smallest archive the writer makes.
    ok &= Put(root / "archives", "empty.pak", WriteResourceArchive({}));

    // whole car types: the fixture car with TGA paints, and one with a JPEG paint
    ok &= Put(root / "cardata", "box.car", CarFileBytes("Box", 2));
    // Only the first pixel is given; the language sets the other 45 bytes to zero, so the picture
    // is one red pixel and 15 black ones. Its rows are 4 * 3 = 12 bytes, the stride passed to the
    // encoder.
    const unsigned char rgb[4 * 4 * 3] = {200, 40, 40};
    std::vector<unsigned char> jpeg;
    std::string error;
    if (EncodeJpeg(rgb, 4, 4, 12, 80, &jpeg, &error)) {
        const std::vector<uint8_t> carModel = CarModelBytes();
        ok &= Put(root / "cardata", "jpeg.car",
                  WriteCarFile(car, {{carModel, 0, 0}, {Bytes(jpeg.begin(), jpeg.end()), 3, 2}}));
    }
    // cars against their paint budget: 65 paint lumps sharing one small TGA,
    // and 16 sharing the header of an 8192 x 8192 run-length TGA (refused
    // from the header alone; libFuzzer's length bound follows the largest seed)
    {
        const std::vector<uint8_t> carModel = CarModelBytes();
        // The model comes first and the paints follow, as in the other cars written here.
        std::vector<LumpOut> many = {{carModel, 0, 0}};
        for (int i = 0; i < 65; ++i) many.push_back({Tga(2, 2, 24, false), 1, 0});
        ok &= Put(root / "cardata", "many-paints.car", WriteCarFile(car, many));
        std::vector<uint8_t> huge = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x20, 0x00, 0x20, 24, 0, 0xFF, 1, 2, 3};
        std::vector<LumpOut> sixteen = {{carModel, 0, 0}};
        for (int i = 0; i < 16; ++i) sixteen.push_back({huge, 1, 0});
        ok &= Put(root / "cardata", "huge-paints.car", WriteCarFile(car, sixteen));
    }
    ok &= GltfSeed(root / "gltf", Tga(2, 2, 24, true));
    ok &= PlistSeeds(root);
    ok &= PutPictureAndTextSeeds(root);
    return ok ? 0 : 1;
}
