// Encoded pictures (JPEG, PNG, GIF, WebP, SVG) into textures: from memory at
// their own size, and the bottom-up nearest-neighbour copy that the picture
// loaders share.
#pragma once

#include "platform/PictureCodec.h"

#include <cstdint>
#include <string>

struct Texture;

// Decodes length bytes at their own size, turns the rows bottom-up and uploads
// them unchanged. width and height then hold the picture's size; mode is unused.
bool BuildJPGTexture(Texture* t, void* bytes, long length, int mode);
// Its decoding half, without OpenGL and so on any thread: the texture's
// pixels, type and size as BuildTextureNoTran takes them, and the picture's
// own size; wanted may ask for a smaller texture than the picture's own.
// Asked for packed rows (form), a picture the decoder packed goes into
// *packed instead, for BuildPackedTexture, and t stays empty.
bool DecodeJPGTexture(Texture* t, const void* bytes, long length, uint32_t* ownWidth, uint32_t* ownHeight,
                      std::string* why = nullptr, const SizeWanted& wanted = SizeWanted{},
                      RowForm form = RowForm::Channels8, DecodedPicture* packed = nullptr);
// The same from rows decoded already.
bool PictureToTexture(Texture* t, const DecodedPicture& picture, uint32_t* ownWidth, uint32_t* ownHeight);

// A malloc block of tw x th pixels of the picture's own pixel size, resampled
// from the decoded rows by nearest neighbour with the picture turned
// bottom-up; null when the memory cannot be had.
unsigned char* ResampleBottomUp(const DecodedPicture& picture, uint32_t tw, uint32_t th);
