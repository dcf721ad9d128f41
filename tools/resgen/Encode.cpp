// Lump, JPEG and preview encoders of the resource generator.
#include "tools/resgen/Encode.h"

#include "platform/PictureCodec.h"
#include "tools/packlib/TgaWriter.h"

// Turns finished canvases into encoded pictures: each function has ToBytes flatten the canvas to
// 8-bit pixels and hands them to a TGA, JPEG or PNG encoder. The channel count asked of ToBytes
// must agree with the bit depth and stride passed on, or the buffer would be misread.
LumpOut TgaLump(const Canvas& canvas)
{
    const std::vector<uint8_t> pixels = ToBytes(canvas, true, true);
    LumpOut lump;
    // Run-length packets pay off for the strips' clear margins and panels.
    lump.bytes = WriteTga(pixels.data(), canvas.width, canvas.height, 32, true);
    lump.type = 1;
    lump.alphaMode = 0;  // a 32-bit picture keeps its own alpha whatever the mode
    return lump;
}

bool EncodeJpegBytes(const Canvas& canvas, int quality, std::vector<uint8_t>* out, std::string* error)
{
    const std::vector<uint8_t> rgb = ToBytes(canvas, false, false);
    std::vector<unsigned char> bytes;
    if (!EncodeJpeg(rgb.data(), canvas.width, canvas.height, canvas.width * 3, quality, &bytes, error)) return false;
    // out is assigned only after success, so a failed encode leaves the caller's bytes as they
    // were.
    out->assign(bytes.begin(), bytes.end());
    return true;
}

bool WriteRgbaPng(const std::string& path, const Canvas& canvas, std::string* error)
{
    const std::vector<uint8_t> pixels = ToBytes(canvas, true, false);
    return WritePngFile(path, pixels.data(), canvas.width, canvas.height, canvas.width * 4, 32, error);
}

bool WritePreviewPng(const std::string& path, const Canvas& canvas, bool withAlpha, std::string* error)
{
    Canvas shown = canvas;
    if (withAlpha) {
        const Rgba bands[4] = {{1.0f, 1.0f, 1.0f, 1.0f}, {0.45f, 0.65f, 0.9f, 1.0f}, {0.5f, 0.5f, 0.5f, 1.0f},
                               {0.0f, 0.0f, 0.0f, 1.0f}};
        for (int y = 0; y < shown.height; ++y) {
            for (int x = 0; x < shown.width; ++x) {
                // x stays below the width, so the index stays within 0 to 3: at width 8, columns 0
                // and 1 take band 0, columns 6 and 7 band 3.
                Rgba backdrop = bands[x * 4 / shown.width];
                // The backdrop is opaque, so the blended pixel is too, and dropping alpha below
                // loses nothing.
                BlendPixel(&backdrop, canvas.at(x, y), 1.0f);
                shown.at(x, y) = backdrop;
            }
        }
    }
    const std::vector<uint8_t> pixels = ToBytes(shown, false, false);
    return WritePngFile(path, pixels.data(), shown.width, shown.height, shown.width * 3, 24, error);
}
