// PNG through libpng's simplified interface: decoding to RGB or RGBA rows and
// writing a file atomically (a temporary file beside it, then a rename).
#include "platform/AtomicFile.h"
#include "platform/PictureFormats.h"

#include <png.h>


#include <cstdio>
#include <cstring>

// Turns PNG bytes in memory into 24 or 32 bit rows, and such rows back into PNG bytes; a png_image
// carries the header, the state and the message from one libpng call to the next. Decoding first
// reads the header, so that AllocatePicture can refuse the size before pixels are unpacked into
// out's rows. Encoding makes two passes, one for the size and one for the bytes, and the file
// writer adds only the path and the atomic write.
bool DecodePng(const unsigned char* bytes, size_t length, DecodedPicture* out, std::string* error)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, bytes, length) == 0) {
        *error = std::string("PNG: ") + image.message;
        png_image_free(&image);
        return false;
    }
    // Only the alpha flag of the stored format counts: libpng converts the rest, so a grey or
    // palette picture comes out as RGB, or as RGBA when it has transparency. The wanted format
    // must be set between begin_read and finish_read.
    const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    if (!AllocatePicture(static_cast<int>(image.width), static_cast<int>(image.height), alpha ? 32 : 24, out,
                         error)) {
        png_image_free(&image);
        return false;
    }
    out->own = {out->width, out->height};
    if (png_image_finish_read(&image, nullptr, out->pixels.data(), out->stride, nullptr) == 0) {
        *error = std::string("PNG: ") + image.message;
        png_image_free(&image);
        return false;
    }
    png_image_free(&image);
    return true;
}

bool EncodePng(const unsigned char* pixels, int width, int height, int stride, int bitsPerPixel,
               std::vector<unsigned char>* out, std::string* error)
{
    // A stride may exceed the row for padding but not fall short of it: 100 pixels at 32 bits need
    // at least 400 bytes.
    if (pixels == nullptr || width <= 0 || height <= 0 || (bitsPerPixel != 24 && bitsPerPixel != 32) ||
        stride < width * (bitsPerPixel / 8)) {
        if (error != nullptr) *error = "nothing to write";
        return false;
    }
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = bitsPerPixel == 32 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;

    png_alloc_size_t size = 0;
    // With a null buffer libpng stores no data and only sets size to the bytes needed.
    if (png_image_write_to_memory(&image, nullptr, &size, 0, pixels, stride, nullptr) == 0) {
        if (error != nullptr) *error = std::string("PNG: ") + image.message;
        return false;
    }
    out->resize(size);
    if (png_image_write_to_memory(&image, out->data(), &size, 0, pixels, stride, nullptr) == 0) {
        if (error != nullptr) *error = std::string("PNG: ") + image.message;
        return false;
    }
    // The second pass sets size to the bytes it really wrote, so the vector is cut to that length.
    out->resize(size);
    return true;
}

bool WritePngFile(const std::string& path, const unsigned char* pixels, int width, int height, int stride,
                  int bitsPerPixel, std::string* error)
{
    std::vector<unsigned char> encoded;
    std::string why;
    if (!EncodePng(pixels, width, height, stride, bitsPerPixel, &encoded, &why)) {
        if (error != nullptr) *error = path + ": " + why;
        return false;
    }
    return WriteFileAtomically(path, encoded.data(), encoded.size(), error);
}
