// A texture decoded but not yet uploaded, so that one decode can serve the
// OpenGL contexts of several views that share no objects.
#pragma once

#include "image/Texture.h"
#include "platform/PictureCodec.h"

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <vector>

struct DecodedTexture {
    enum class Kind { Empty, Tga, Picture };
    Kind kind = Kind::Empty;
    Texture pixels;          // the decoded pixels, never uploaded
    // A picture the decoder packed (RowForm::Rgb565BottomUp): uploaded from
    // these rows as they are, and pixels stays empty.
    DecodedPicture packed;
    int alphaMode = 0;       // how a TGA's alpha is made (BuildTexture)
    uint32_t ownWidth = 0;   // a picture's own size, which its texture records
    uint32_t ownHeight = 0;
    // A picture left encoded and decoded only at its upload (UploadDecodedSet),
    // so that its pixels are not held beside a larger picture's; wanted as
    // DecodePictureTexture takes it, and name for the line a failed decode says.
    std::vector<unsigned char> encoded;
    SizeWanted wanted;
    RowForm form = RowForm::Channels8;
    std::string name;
};

// A TGA at the stream's position, or an encoded picture of length bytes.
bool DecodeTgaTexture(std::istream* stream, int alphaMode, DecodedTexture* out);
// wanted may make the texture smaller than the picture (a JPEG decoded at a
// reduced scale); form Rgb565BottomUp keeps an opaque picture at 2 bytes a texel.
bool DecodePictureTexture(const void* bytes, long length, DecodedTexture* out, std::string* why = nullptr,
                          const SizeWanted& wanted = SizeWanted{}, RowForm form = RowForm::Channels8);

// Uploads into out in the current context; kept, the decoded pixels stay for
// another context, else they go with the upload. An empty one leaves out empty.
bool UploadDecoded(DecodedTexture* decoded, bool keep, Texture* out);

// Textures decoded from the lumps of one archive.
struct DecodedTextureSet {
    int count = 0;
    std::unique_ptr<DecodedTexture[]> textures;
};

// *out gets a new[] array of set->count textures (the caller destroys it,
// also after a failure), each uploaded as above: first those decoded, then
// each one left encoded, decoded and uploaded in turn.
bool UploadDecodedSet(DecodedTextureSet* set, bool keep, Texture** out);
