// Decoding textures apart from their upload, and the upload, once or for
// each of several contexts.
#include "image/DecodedTexture.h"

#include "image/JPGLoader.h"
#include "image/TGALoader.h"
#include "platform/DecodeFailures.h"

#include <GL/gl.h>

#include <cstdlib>
#include <cstring>
#include <new>

// Turns encoded image bytes into pixels in memory, then uploads those pixels as textures in a
// separate step. Decoding fills a DecodedTexture and sets its kind, and the upload picks its path
// by that kind and by whether the rows were packed at 16 bits. The keep flag runs through the
// whole upload: set, the decoded pixels stay for another context; clear, they are given up.
bool DecodeTgaTexture(std::istream* stream, int alphaMode, DecodedTexture* out)
{
    out->kind = DecodedTexture::Kind::Tga;
    out->alphaMode = alphaMode;
    return LoadTGA2(&out->pixels, stream);
}

bool DecodePictureTexture(const void* bytes, long length, DecodedTexture* out, std::string* why,
                          const SizeWanted& wanted, RowForm form)
{
    out->kind = DecodedTexture::Kind::Picture;
    return DecodeJPGTexture(&out->pixels, bytes, length, &out->ownWidth, &out->ownHeight, why, wanted, form,
                            &out->packed);
}

namespace {
bool UploadPacked(DecodedTexture* decoded, bool keep, Texture* out)
{
    DecodedPicture& rows = decoded->packed;
    // The upload needs the size of the decoded rows, the texture afterwards records the picture's
    // own: a 4000x3000 picture decoded to 2000x1500 goes up as 2000x1500, then out says 4000x3000.
    out->width = static_cast<uint32_t>(rows.width);
    out->height = static_cast<uint32_t>(rows.height);
    const bool uploaded = BuildPackedTexture(out, rows.pixels.data());
    if (!keep) rows = DecodedPicture{};
    out->width = decoded->ownWidth;
    out->height = decoded->ownHeight;
    return uploaded;
}
}  // namespace

bool UploadDecoded(DecodedTexture* decoded, bool keep, Texture* out)
{
    // Nothing to upload counts as success, since a false here would end UploadDecodedSet at this
    // entry.
    if (decoded->kind == DecodedTexture::Kind::Empty) return true;
    if (decoded->kind == DecodedTexture::Kind::Picture && decoded->packed.bitsPerPixel == 16)
        return UploadPacked(decoded, keep, out);
    Texture& from = decoded->pixels;
    // Also reached when an earlier upload without keep has already handed the block over.
    if (from.imageData == nullptr) return false;
    out->bpp = from.bpp;
    out->width = from.width;
    out->height = from.height;
    out->type = from.type;
    if (keep) {
        // Widened before multiplying, so a large size does not wrap at 32 bits; 1024x1024 RGBA
        // gives 4194304 bytes.
        const size_t bytes = static_cast<size_t>(from.width) * from.height * (from.type == GL_RGBA ? 4 : 3);
        out->imageData = static_cast<unsigned char*>(std::malloc(bytes));
        if (out->imageData == nullptr) return false;
        std::memcpy(out->imageData, from.imageData, bytes);
    } else {
        out->imageData = from.imageData;
        from.imageData = nullptr;
    }
    if (decoded->kind == DecodedTexture::Kind::Tga) return BuildTexture(out, decoded->alphaMode);
    const bool uploaded = BuildTextureNoTran(out);
    out->width = decoded->ownWidth;
    out->height = decoded->ownHeight;
    return uploaded;
}

namespace {
// A picture left encoded, decoded now; its encoded bytes go.
bool DecodeEncoded(DecodedTexture* t)
{
    std::string why;
    const bool decoded =
        DecodePictureTexture(t->encoded.data(), static_cast<long>(t->encoded.size()), t, &why, t->wanted, t->form);
    // Swapping with an empty vector releases the memory, which clear() need not do. The emptied
    // vector also puts this entry in the first pass of a later upload.
    std::vector<unsigned char>().swap(t->encoded);
    if (!decoded) NoteDecodeFailure(t->name, why);
    return decoded;
}
}  // namespace

bool UploadDecodedSet(DecodedTextureSet* set, bool keep, Texture** out)
{
    *out = new (std::nothrow) Texture[set->count > 0 ? set->count : 1];
    if (*out == nullptr) return false;
    for (const bool encodedPass : {false, true}) {
        for (int i = 0; i < set->count; ++i) {
            DecodedTexture& t = set->textures[i];
            // The first pass skips entries that still hold encoded bytes, the second skips those
            // without.
            if (t.encoded.empty() == encodedPass) continue;
            if (encodedPass && !DecodeEncoded(&t)) return false;
            if (!UploadDecoded(&t, keep, &(*out)[i])) return false;
        }
    }
    return true;
}
