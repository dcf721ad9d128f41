// GIF through giflib: the first frame, drawn at its place on the logical
// screen, as RGB rows, or RGBA when the frame has a transparent colour.
#include "platform/PictureFormats.h"

#include <gif_lib.h>

#include <cstring>

namespace {
// Decodes a GIF held in memory by taking records from giflib in stream order up to the first
// image, then painting that image row by row into the caller's picture. giflib pulls its input
// through a callback that moves a cursor over the caller's bytes, which are not copied first and
// so must stay valid throughout. Extensions met before the image can set the transparent index,
// and that has to be known before the canvas is allocated, since it decides between three and four
// bytes a pixel.
struct MemorySource {
    const unsigned char* bytes;
    size_t length;
    size_t position;
};

// Hands over what is left when giflib asks for more; the short count tells it that the data ended.
// With 10 bytes, position 8 and count 5 it copies 2, and the next call returns 0.
int ReadFromMemory(GifFileType* gif, GifByteType* into, int count)
{
    auto* src = static_cast<MemorySource*>(gif->UserData);
    const size_t left = src->length - src->position;
    const size_t n = count < 0 ? 0 : (static_cast<size_t>(count) < left ? static_cast<size_t>(count) : left);
    std::memcpy(into, src->bytes + src->position, n);
    src->position += n;
    return static_cast<int>(n);
}

// Closes the handle on each early return of the decoder; null when opening failed.
struct GifFile {
    GifFileType* gif;
    ~GifFile()
    {
        int error = 0;
        if (gif != nullptr) DGifCloseFile(gif, &error);
    }
};

std::string Reason(int code)
{
    // giflib returns null for a code it does not know, and a std::string must not be built from
    // null.
    const char* text = GifErrorString(code);
    return std::string("GIF: ") + (text != nullptr ? text : "damaged file");
}

// Copies one row of colour indices onto the canvas, clipped to it.
void PutRow(const GifByteType* row, int left, int y, int width, const ColorMapObject* map, int transparent,
            DecodedPicture* out)
{
    if (y < 0 || y >= out->height) return;
    const int pixelSize = out->bitsPerPixel / 8;
    for (int x = 0; x < width; ++x) {
        // The frame may reach past the screen: with left 8 on a canvas 10 wide, x 0 and 1 are
        // drawn and the rest skipped.
        const int cx = left + x;
        if (cx < 0 || cx >= out->width) continue;
        const int index = row[x];
        if (index == transparent) continue;  // the canvas is already clear there
        unsigned char* d = out->pixels.data() + static_cast<size_t>(y) * out->stride + cx * pixelSize;
        // An index past the colour table leaves the colour bytes as they were rather than reading
        // beyond the table.
        if (index < map->ColorCount) {
            d[0] = map->Colors[index].Red;
            d[1] = map->Colors[index].Green;
            d[2] = map->Colors[index].Blue;
        }
        if (pixelSize == 4) d[3] = 255;
    }
}
}  // namespace

bool DecodeGif(const unsigned char* bytes, size_t length, DecodedPicture* out, std::string* error)
{
    // Declared before the handle, so it is destroyed after it: giflib keeps a pointer to it.
    MemorySource src = {bytes, length, 0};
    int code = 0;
    GifFile file = {DGifOpen(&src, ReadFromMemory, &code)};
    GifFileType* gif = file.gif;
    if (gif == nullptr) {
        *error = Reason(code);
        return false;
    }
    // Kept across records, so the last graphics control block before the image wins.
    int transparent = NO_TRANSPARENT_COLOR;
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &record) == GIF_ERROR) {
            *error = Reason(gif->Error);
            return false;
        }
        if (record == TERMINATE_RECORD_TYPE) {
            *error = "GIF: no image in the file";
            return false;
        }
        if (record == EXTENSION_RECORD_TYPE) {
            int function = 0;
            GifByteType* data = nullptr;
            if (DGifGetExtension(gif, &function, &data) == GIF_ERROR) {
                *error = Reason(gif->Error);
                return false;
            }
            while (data != nullptr) {
                GraphicsControlBlock gcb = {};
                // data[0] is the block's length and its content starts at data + 1.
                if (function == GRAPHICS_EXT_FUNC_CODE && DGifExtensionToGCB(data[0], data + 1, &gcb) == GIF_OK) {
                    transparent = gcb.TransparentColor;
                }
                function = 0;  // only the extension's first block holds the control fields
                if (DGifGetExtensionNext(gif, &data) == GIF_ERROR) {
                    *error = Reason(gif->Error);
                    return false;
                }
            }
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE) continue;

        if (DGifGetImageDesc(gif) == GIF_ERROR) {
            *error = Reason(gif->Error);
            return false;
        }
        const GifImageDesc& desc = gif->Image;
        // The frame's own colour table takes precedence over the screen's.
        const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
        if (map == nullptr || desc.Width <= 0 || desc.Height <= 0) {
            *error = "GIF: frame without colours or size";
            return false;
        }
        const int screenWidth = gif->SWidth > 0 ? gif->SWidth : desc.Width;
        const int screenHeight = gif->SHeight > 0 ? gif->SHeight : desc.Height;
        const bool hasAlpha = transparent != NO_TRANSPARENT_COLOR;
        if (!AllocatePicture(screenWidth, screenHeight, hasAlpha ? 32 : 24, out, error)) return false;
        out->own = {screenWidth, screenHeight};
        if (!hasAlpha && gif->SColorMap != nullptr && gif->SBackGroundColor < gif->SColorMap->ColorCount) {
            // one row painted, then copied: a large screen behind a small frame fills quickly
            const GifColorType bg = gif->SColorMap->Colors[gif->SBackGroundColor];
            unsigned char* const first = out->pixels.data();
            for (int x = 0; x < out->width; ++x) {
                first[x * 3] = bg.Red;
                first[x * 3 + 1] = bg.Green;
                first[x * 3 + 2] = bg.Blue;
            }
            for (int y = 1; y < out->height; ++y)
                std::memcpy(first + static_cast<size_t>(y) * out->stride, first, static_cast<size_t>(out->stride));
        }

        std::vector<GifByteType> row(static_cast<size_t>(desc.Width));
        // y counts rows within the frame, while giflib hands rows out in stream order, so the
        // caller must pass the y that the next stored row belongs to.
        const auto readRow = [&](int y) {
            if (DGifGetLine(gif, row.data(), desc.Width) == GIF_ERROR) {
                *error = Reason(gif->Error);
                return false;
            }
            PutRow(row.data(), desc.Left, desc.Top + y, desc.Width, map, transparent, out);
            return true;
        };
        if (desc.Interlace) {
            // Interlaced rows are stored in four passes. For height 10 they are 0 8, then 4, then
            // 2 6, then 1 3 5 7 9, so each row is filled once.
            const int start[4] = {0, 4, 2, 1};
            const int step[4] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass) {
                for (int y = start[pass]; y < desc.Height; y += step[pass]) {
                    if (!readRow(y)) return false;
                }
            }
        } else {
            for (int y = 0; y < desc.Height; ++y) {
                if (!readRow(y)) return false;
            }
        }
        return true;
    }
}
