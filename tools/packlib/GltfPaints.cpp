// Paint atlases of an imported car. A part looks, in each paint, like a
// picture times a colour or like a plain colour. Parts that look alike in
// every paint share one place of the atlas: a square as large as their
// picture for textured looks, a small cell for plain colours. A model whose
// parts all share one textured look keeps its own texture coordinates.
#include "tools/packlib/GltfPaints.h"

#include "data/CarCheck.h"
#include "tools/packlib/PaintPicture.h"
#include "tools/packlib/TgaWriter.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace {

// Builds one square texture atlas per paint, with one layout for all of them, so that a vertex
// needs a single texture coordinate whichever paint is worn. BuildPaints first settles what each
// part looks like in each paint, decodes the pictures those looks name, then gathers equal parts
// into slots. The slots are sized and packed before any coordinate is written, since each
// coordinate depends on its slot's place and on the final atlas size. The texels are filled last,
// paint by paint, from the same slots. Failures return false with a message in the error string.
constexpr int kMaxAtlas = 2048;
constexpr int kMaxSquare = 512;
constexpr int kColourCell = 4;

// A source of -1 means a plain colour. With a picture, the colour multiplies the picture's texels,
// so white leaves it unchanged.
struct Look {
    int source = -1;  // a picture: the scene's own, or scene.images.size() + n for the n-th given paint picture
    uint8_t colour[3] = {255, 255, 255};
    // Equality of looks is equality of these four numbers, so two materials with different names
    // but the same picture and colour end up in the same slot.
    std::tuple<int, int, int, int> Key() const { return {source, colour[0], colour[1], colour[2]}; }
};

// The default is one white texel. Decode hands it out unchanged when pictures are not to be
// decoded, and the look then shows just its colour.
struct Picture {
    int width = 1, height = 1;
    std::vector<uint8_t> rgb = {255, 255, 255};
};

// One place in the atlas, shared by the paints: the looks differ per paint, but the side and
// position do not. It counts as textured as soon as one of its paints uses a picture.
struct Slot {
    std::vector<Look> looks;  // per paint
    bool textured = false;
    int side = kColourCell;
    int x = 0, y = 0;
};

bool Fail(std::string* error, const std::string& message)
{
    *error = message;
    return false;
}

// The power of two at least v, at most `largest`.
int NextPowerOfTwo(int v, int largest = kMaxAtlas)
{
    // Doubles until v is covered or the limit is reached: 300 gives 512, while 5000 with the
    // default limit gives 2048, which is smaller than v. Callers must therefore expect a picture
    // to be scaled down.
    int p = 1;
    while (p < v && p < largest) p *= 2;
    return p;
}

Look LookOf(const GltfScene& scene, int material)
{
    Look look;
    // A part without a material, or with an index outside the list, is plain white.
    if (material < 0 || static_cast<size_t>(material) >= scene.materials.size()) return look;
    const GltfMaterial& m = scene.materials[material];
    // Channels are rounded, so 0.5 becomes 128. The colour must already lie within 0 to 1, because
    // the cast to eight bits would wrap a larger value.
    for (int c = 0; c < 3; ++c) look.colour[c] = static_cast<uint8_t>(std::lround(m.baseColour[c] * 255.0f));
    look.source = m.image;
    return look;
}

// Every part's look in every paint.
bool PaintLooks(const GltfScene& scene, const ImportOptions& options, std::vector<std::vector<Look>>* looks, PaintAtlas* atlas,
                std::string* error)
{
    if (!options.paintPictures.empty()) {
        // The given pictures take the place of the texture most triangles wear.
        std::map<int, size_t> use;
        for (const GltfPart& p : scene.parts) {
            const Look own = LookOf(scene, p.material);
            // Index counts stand in for triangle counts, three to a triangle, so large parts weigh
            // more than small ones. Parts without texture coordinates have no say, as they cannot
            // show a picture.
            if (own.source >= 0 && !p.uvs.empty()) use[own.source] += p.indices.size();
        }
        if (use.empty()) return Fail(error, "--paint needs a model whose parts wear a base-colour texture, with texture coordinates");
        // On a tie the lowest picture index wins, because the map is walked in order and
        // max_element keeps the first largest.
        const int main = std::max_element(use.begin(), use.end(), [](const auto& a, const auto& b) { return a.second < b.second; })->first;
        for (size_t n = 0; n < options.paintPictures.size(); ++n) {
            looks->emplace_back();
            for (const GltfPart& p : scene.parts) {
                Look look = LookOf(scene, p.material);
                // Given pictures are numbered after the scene's own: with 3 scene pictures, the
                // second given one is source 4, and Decode takes 3 off again to find it. The
                // material's colour is kept and tints the new picture.
                if (look.source == main) look.source = static_cast<int>(scene.images.size() + n);
                looks->back().push_back(look);
            }
        }
        return true;
    }
    const size_t paints = scene.variants.empty() ? 1 : scene.variants.size();
    for (size_t v = 0; v < paints; ++v) {
        looks->emplace_back();
        for (const GltfPart& p : scene.parts) {
            // A variant entry of -2 means that the part has no mapping for that variant and keeps
            // its usual material. An entry of -2 must not reach LookOf, which would make the part
            // white.
            const int material = !scene.variants.empty() && p.variantMaterials[v] != -2 ? p.variantMaterials[v] : p.material;
            looks->back().push_back(LookOf(scene, material));
        }
    }
    if (!scene.variants.empty()) atlas->notes.push_back("one paint per material variant: " + std::to_string(paints));
    return true;
}

bool Decode(const GltfScene& scene, const ImportOptions& options, int source, Picture* out, std::string* error)
{
    *out = Picture{};
    // The source is not even looked up here, so a scene whose pictures are unreadable still gets
    // its atlas when decoding is off.
    if (!options.decodePictures) return true;
    const size_t own = scene.images.size();
    const std::vector<uint8_t>& bytes = static_cast<size_t>(source) < own ? scene.images[source] : options.paintPictures[source - own];
    const std::string name = static_cast<size_t>(source) < own ? scene.imageNames[source]
                             : source - own < options.paintNames.size() ? options.paintNames[source - own]
                                                                        : "paint picture " + std::to_string(source - own + 1);
    if (bytes.empty()) return Fail(error, "the picture " + name + " could not be read");
    DecodedPicture pic;
    std::string why;
    if (!DecodePaintPicture(bytes.data(), bytes.size(), &pic, &why)) return Fail(error, "the picture " + name + ": " + why);
    out->width = pic.width;
    out->height = pic.height;
    out->rgb.resize(static_cast<size_t>(pic.width) * pic.height * 3);
    // The step between texels follows the bit depth, but three bytes are copied from each. In a
    // 32-bit picture the fourth byte is stepped over, so transparency is dropped. Rows are found
    // by the stride, which may be longer than the visible row.
    const int bpp = pic.bitsPerPixel / 8;
    for (int y = 0; y < pic.height; ++y) {
        for (int x = 0; x < pic.width; ++x) {
            for (int c = 0; c < 3; ++c) out->rgb[(static_cast<size_t>(y) * pic.width + x) * 3 + c] = pic.pixels[static_cast<size_t>(y) * pic.stride + x * bpp + c];
        }
    }
    return true;
}

// Paints one look into a square of the atlas: the picture resampled, times the colour.
void Fill(std::vector<uint8_t>* texels, int size, const Slot& slot, const Look& look, const Picture* picture)
{
    for (int y = 0; y < slot.side; ++y) {
        for (int x = 0; x < slot.side; ++x) {
            uint8_t* t = &(*texels)[(static_cast<size_t>(slot.y + y) * size + slot.x + x) * 3];
            for (int c = 0; c < 3; ++c) {
                int v = look.colour[c];
                if (picture != nullptr) {
                    // Nearest-texel sampling that stretches a picture of any shape over the whole
                    // square, so coordinates from 0 to 1 still cover all of it. A picture 1024
                    // wide in a square of 512 gives every second column: x = 511 reads column
                    // 1022.
                    const int px = std::min(picture->width - 1, x * picture->width / slot.side);
                    const int py = std::min(picture->height - 1, y * picture->height / slot.side);
                    // Multiplying before dividing keeps this in whole numbers: colour 200 times
                    // texel 128 gives 25600 / 255 = 100.
                    v = v * picture->rgb[(static_cast<size_t>(py) * picture->width + px) * 3 + c] / 255;
                }
                t[c] = static_cast<uint8_t>(v);
            }
        }
    }
}

// Shelf packing of power-of-two squares, largest first.
bool Pack(std::vector<Slot*>& order, int size)
{
    // In an atlas of 64, squares of 32, 32 and 16 go to (0,0), (32,0) and (0,32). Largest first
    // matters: the first square on a shelf sets its height, and later ones fit beneath it.
    int x = 0, y = 0, shelf = 0;
    for (Slot* s : order) {
        if (x + s->side > size) {
            x = 0;
            y += shelf;
            shelf = 0;
        }
        // Slots placed before this point keep their trial positions. That does no harm, since the
        // caller packs again from the start and overwrites them.
        if (y + s->side > size) return false;
        s->x = x;
        s->y = y;
        x += s->side;
        shelf = std::max(shelf, s->side);
    }
    return true;
}

}  // namespace

bool BuildPaints(const GltfScene& scene, const ImportOptions& options, PaintAtlas* atlas, std::string* error)
{
    *atlas = PaintAtlas{};
    std::vector<std::vector<Look>> looks;  // per paint, per part
    if (!PaintLooks(scene, options, &looks, atlas, error)) return false;
    const size_t paints = looks.size();
    const size_t parts = scene.parts.size();

    // Pictures, decoded once each.
    std::map<int, Picture> pictures;
    bool untextured = false;
    for (size_t p = 0; p < paints; ++p) {
        for (size_t i = 0; i < parts; ++i) {
            Look& look = looks[p][i];
            if (look.source >= 0 && scene.parts[i].uvs.empty()) {
                // This has to come before the looks are compared and decoded. The part can then
                // share a cell with others of the same plain colour, and a picture that nothing
                // else wears is not decoded.
                look.source = -1;
                untextured = true;
            }
            if (look.source >= 0 && pictures.find(look.source) == pictures.end()) {
                if (!Decode(scene, options, look.source, &pictures[look.source], error)) return false;
            }
        }
    }
    if (untextured) atlas->notes.push_back("parts without texture coordinates wear their material's plain colour");

    // Parts that look alike in every paint share a slot.
    std::map<std::vector<std::tuple<int, int, int, int>>, size_t> slotOf;
    std::vector<Slot> slots;
    std::vector<size_t> partSlot(parts);
    for (size_t i = 0; i < parts; ++i) {
        std::vector<std::tuple<int, int, int, int>> key;
        // The key spans all paints: two parts that match in the first paint but differ in the
        // second need separate slots, because they share one set of coordinates across paints.
        for (size_t p = 0; p < paints; ++p) key.push_back(looks[p][i].Key());
        const auto found = slotOf.find(key);
        if (found != slotOf.end()) {
            partSlot[i] = found->second;
            continue;
        }
        Slot slot;
        for (size_t p = 0; p < paints; ++p) {
            slot.looks.push_back(looks[p][i]);
            if (looks[p][i].source < 0) continue;
            const Picture& pic = pictures[looks[p][i].source];
            slot.textured = true;
            // The square suits the largest picture the slot wears in any paint. A picture of 1000
            // by 300 asks for 1024 and is held to 512.
            slot.side = std::max(slot.side, std::min(kMaxSquare, NextPowerOfTwo(std::max(pic.width, pic.height))));
        }
        partSlot[i] = slots.size();
        slotOf[key] = slots.size();
        slots.push_back(slot);
    }

    // The paints together stay within what the car check allows a car file.
    int largest = kMaxPaintSide;
    while (largest > 64 && static_cast<uint64_t>(paints) * largest * largest > kMaxCarPaintPixels) largest /= 2;
    // A packed atlas has this second limit, while a model that keeps its own coordinates may go up
    // to the full paint size.
    const int atlasLargest = std::min(kMaxAtlas, largest);

    // One textured slot for the whole model: its own texture coordinates stay.
    const bool whole = slots.size() == 1 && slots[0].textured;
    int size = 0;
    if (whole) {
        size = 16;
        int own = 16;
        for (const Look& look : slots[0].looks) {
            if (look.source < 0) continue;
            const Picture& pic = pictures[look.source];
            // A paint keeps its size up to the largest tarvo-pack writes.
            own = std::max(own, NextPowerOfTwo(std::max(pic.width, pic.height), kMaxPaintSide));
        }
        size = std::min(own, largest);
        if (size < own) {
            atlas->notes.push_back("the paints are " + std::to_string(size) + " pixels a side, not " + std::to_string(own) + ": " +
                                   std::to_string(paints) + " paints of that size are more than a car file may hold");
        }
        // The single slot still sits at (0,0), so widening it to the atlas size makes Fill cover
        // every texel.
        slots[0].side = size;
    } else {
        std::vector<Slot*> order;
        for (Slot& s : slots) order.push_back(&s);
        // The pointers refer into the slot list, which must not grow from here on. Halving later
        // keeps this order valid: sides 512, 32, 16 and 4 become 256, 16, 16 and 4.
        std::stable_sort(order.begin(), order.end(), [](const Slot* a, const Slot* b) { return a->side > b->side; });
        for (size = 64;; size *= 2) {
            if (size > atlasLargest) {
                // Halve the pictures' squares until everything fits.
                size = atlasLargest;
                // Each round halves the textured squares above 16 and tries again at the largest
                // size. The continue doubles the size past the limit, which leads straight back
                // into this branch. When nothing is left to halve, the model is refused, so the
                // loop ends.
                bool shrunk = false;
                for (Slot& s : slots) {
                    if (s.textured && s.side > 16) {
                        s.side /= 2;
                        shrunk = true;
                    }
                }
                if (!shrunk) return Fail(error, "the model has too many materials to pack into one texture");
                if (Pack(order, size)) break;
                continue;
            }
            if (Pack(order, size)) break;
        }
        if (slots.size() > 1 && std::any_of(slots.begin(), slots.end(), [](const Slot& s) { return s.textured; })) {
            atlas->notes.push_back("the looks of the parts packed into one texture atlas (texture coordinates outside 0 to 1 are held at its edge)");
        }
    }
    atlas->size = size;

    // Texture coordinates into each part's square.
    atlas->uvs.resize(parts);
    for (size_t i = 0; i < parts; ++i) {
        const GltfPart& part = scene.parts[i];
        const Slot& s = slots[partSlot[i]];
        const size_t count = part.positions.size() / 3;
        atlas->uvs[i].resize(count);
        for (size_t v = 0; v < count; ++v) {
            float u = 0.5f, w = 0.5f;
            if (!part.uvs.empty()) {
                u = part.uvs[v * 2];
                w = part.uvs[v * 2 + 1];
            }
            if (whole) {
                atlas->uvs[i][v] = {u, w};
            } else if (!s.textured) {
                // All vertices of a plain part point at the middle of its cell, away from the
                // neighbours. A cell of side 4 at x = 8 in an atlas of 64 gives (8 + 2) / 64 =
                // 0.15625.
                atlas->uvs[i][v] = {(s.x + 0.5f * s.side) / size, (s.y + 0.5f * s.side) / size};
            } else {
                u = std::min(1.0f, std::max(0.0f, u));
                w = std::min(1.0f, std::max(0.0f, w));
                // The range runs between the centres of the first and last texels, so that
                // filtering at full size does not blend in the neighbouring square. With x = 64,
                // side 64 and size 256, u = 0 gives 64.5 / 256 and u = 1 gives 127.5 / 256.
                atlas->uvs[i][v] = {(s.x + 0.5f + u * (s.side - 1)) / size, (s.y + 0.5f + w * (s.side - 1)) / size};
            }
        }
    }

    // Each paint's atlas, top row first, as a run-length TGA.
    for (size_t p = 0; p < paints; ++p) {
        // Texels that no slot covers stay mid-grey.
        std::vector<uint8_t> texels(static_cast<size_t>(size) * size * 3, 128);
        for (Slot& s : slots) {
            const Look& look = s.looks[p];
            Fill(&texels, size, s, look, look.source >= 0 ? &pictures[look.source] : nullptr);
        }
        LumpOut lump;
        lump.type = 1;
        lump.bytes = WriteTga(texels.data(), size, size, 24, true);
        atlas->paints.push_back(std::move(lump));
    }
    return true;
}
