// Image lumps through Tarvo's decoders, with the decoders' own reasons.
#include "tools/tarvo-pack/LumpImage.h"

#include "data/CarFile.h"
#include "data/ResFile.h"
#include "image/JPGLoader.h"
#include "image/TGALoader.h"
#include "image/Texture.h"
#include "platform/PictureCodec.h"

#include <memory>

namespace {

// Serves both archive readers through one template, since each offers SeekLump, LoadData, stream
// and lumps under the same names. The lump's kind comes from the type argument here, while Upload
// takes it from the reader's own table. info is written only once a picture has been decoded, so a
// refusal leaves it as it was.
template <typename Reader>
bool Decode(Reader* reader, int index, uint32_t type, LumpImageInfo* info, std::string* why)
{
    if (type == 1) {
        Texture texture;
        if (!reader->SeekLump(index)) {
            *why = "the lump cannot be reached";
            return false;
        }
        // The decoder reads from wherever the archive's stream stands, so SeekLump has to come
        // first. Its own message is passed on in quotes.
        if (const Failure refused = DecodeTGA(&texture, &reader->stream); refused.failed()) {
            *why = "\"" + refused.why() + "\"";
            return false;
        }
        info->width = static_cast<int>(texture.width);
        info->height = static_cast<int>(texture.height);
        info->bpp = static_cast<int>(texture.bpp);
        return true;
    }
    if (type == 3) {
        void* data = nullptr;
        if (!reader->LoadData(index, &data)) {
            *why = "the lump cannot be read";
            return false;
        }
        // LoadData hands over a buffer that has to be freed here; owning it at once covers the
        // failing return below as well.
        const std::unique_ptr<unsigned char[]> bytes(static_cast<unsigned char*>(data));
        DecodedPicture picture;
        if (!DecodePicture(bytes.get(), reader->lumps[index].size, nullptr, &picture, why)) return false;
        info->width = picture.width;
        info->height = picture.height;
        info->bpp = picture.bitsPerPixel;
        return true;
    }
    *why = "lump type " + std::to_string(type) + " is not an image";
    return false;
}

// Takes type and alpha mode from the lump table. Each failure sets *why before returning false.
template <typename Reader>
bool Upload(Reader* reader, int index, Texture* texture, std::string* why)
{
    const uint32_t type = reader->lumps[index].type;
    const int alphaMode = static_cast<int>(reader->lumps[index].alphaMode);
    if (type == 1) {
        if (!reader->SeekLump(index)) {
            *why = "the TGA lump cannot be decoded";
            return false;
        }
        if (const Failure refused = DecodeTGA(texture, &reader->stream); refused.failed()) {
            *why = "\"" + refused.why() + "\"";
            return false;
        }
        // Works on the texture that DecodeTGA has just filled, so the two calls cannot change
        // places.
        if (!BuildTexture(texture, alphaMode)) {
            *why = "the TGA lump cannot be decoded";
            return false;
        }
        return true;
    }
    if (type == 3) {
        void* data = nullptr;
        if (!reader->LoadData(index, &data)) {
            *why = "the lump cannot be read";
            return false;
        }
        const std::unique_ptr<unsigned char[]> bytes(static_cast<unsigned char*>(data));
        if (!BuildJPGTexture(texture, bytes.get(), static_cast<long>(reader->lumps[index].size), alphaMode)) {
            *why = "the JPEG lump cannot be decoded";
            return false;
        }
        return true;
    }
    return true;  // any other kind leaves the texture empty, as in Tarvo
}

}  // namespace

// The overloads keep the templates private to this file, so callers need only the forward
// declarations in the header.
bool LoadLumpTexture(DATAFILE* reader, int index, Texture* texture, std::string* why)
{
    return Upload(reader, index, texture, why);
}

bool LoadLumpTexture(RESFILE* reader, int index, Texture* texture, std::string* why)
{
    return Upload(reader, index, texture, why);
}

bool DecodeLumpImage(DATAFILE* reader, int index, uint32_t type, LumpImageInfo* info, std::string* why)
{
    return Decode(reader, index, type, info, why);
}

bool DecodeLumpImage(RESFILE* reader, int index, uint32_t type, LumpImageInfo* info, std::string* why)
{
    return Decode(reader, index, type, info, why);
}
