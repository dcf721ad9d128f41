// SVG through librsvg and cairo, rasterised straight at the size the caller
// wants (the picture's own size when it wants none), as RGBA rows.
#include "platform/PictureFormats.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cmath>
#include <cstring>

namespace {
// The document's own size in pixels: its width and height, or else its viewBox.
bool OwnSize(RsvgHandle* svg, double* width, double* height)
{
    if (rsvg_handle_get_intrinsic_size_in_pixels(svg, width, height) && *width > 0 && *height > 0) return true;
    gboolean hasViewBox = FALSE;
    RsvgRectangle viewBox = {0, 0, 0, 0};
    rsvg_handle_get_intrinsic_dimensions(svg, nullptr, nullptr, nullptr, nullptr, &hasViewBox, &viewBox);
    if (!hasViewBox || viewBox.width <= 0 || viewBox.height <= 0) return false;
    *width = viewBox.width;
    *height = viewBox.height;
    return true;
}

// cairo keeps native-endian premultiplied ARGB words; the decoder hands out
// straight R, G, B, A bytes.
void Unpremultiply(const unsigned char* surface, int surfaceStride, DecodedPicture* out)
{
    for (int y = 0; y < out->height; ++y) {
        const auto* src = reinterpret_cast<const uint32_t*>(surface + static_cast<size_t>(y) * surfaceStride);
        unsigned char* d = out->pixels.data() + static_cast<size_t>(y) * out->stride;
        for (int x = 0; x < out->width; ++x, d += 4) {
            const uint32_t argb = src[x];
            const unsigned a = argb >> 24;
            const unsigned channels[3] = {(argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF};
            for (int c = 0; c < 3; ++c) {
                d[c] = static_cast<unsigned char>(a == 0 ? 0 : (channels[c] * 255 + a / 2) / a);
            }
            d[3] = static_cast<unsigned char>(a);
        }
    }
}
}  // namespace

bool DecodeSvg(const unsigned char* bytes, size_t length, const SizeWanted& wanted, DecodedPicture* out,
               std::string* error)
{
    GError* gerror = nullptr;
    RsvgHandle* svg = rsvg_handle_new_from_data(bytes, length, &gerror);
    if (svg == nullptr) {
        *error = std::string("SVG: ") + (gerror != nullptr ? gerror->message : "damaged document");
        if (gerror != nullptr) g_error_free(gerror);
        return false;
    }
    double ownWidth = 0.0;
    double ownHeight = 0.0;
    if (!OwnSize(svg, &ownWidth, &ownHeight)) {
        *error = "SVG: the document has no size";
        g_object_unref(svg);
        return false;
    }
    // compared as doubles first: a huge size must not overflow the conversion
    const bool sane = ownWidth <= kMaxPictureSide && ownHeight <= kMaxPictureSide;
    if (!sane || !PictureSidesAllowed(static_cast<long long>(std::ceil(ownWidth)),
                                      static_cast<long long>(std::ceil(ownHeight)), error)) {
        if (!sane) *error = "SVG: the document is too large";
        g_object_unref(svg);
        return false;
    }
    out->own = {static_cast<int>(std::ceil(ownWidth)), static_cast<int>(std::ceil(ownHeight))};
    PictureSize target = wanted.For(out->own);
    if (target.width <= 0 || target.height <= 0) target = out->own;
    if (!AllocatePicture(target.width, target.height, 32, out, error)) {
        g_object_unref(svg);
        return false;
    }

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, target.width, target.height);
    cairo_t* cr = cairo_create(surface);
    // stretch the document's own box onto the target, whatever its aspect
    cairo_scale(cr, target.width / ownWidth, target.height / ownHeight);
    const RsvgRectangle viewport = {0.0, 0.0, ownWidth, ownHeight};
    const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS && rsvg_handle_render_document(svg, cr, &viewport, &gerror);
    cairo_destroy(cr);
    if (drawn) {
        cairo_surface_flush(surface);
        Unpremultiply(cairo_image_surface_get_data(surface), cairo_image_surface_get_stride(surface), out);
    } else {
        *error = std::string("SVG: ") + (gerror != nullptr ? gerror->message : "cannot be drawn");
    }
    if (gerror != nullptr) g_error_free(gerror);
    cairo_surface_destroy(surface);
    g_object_unref(svg);
    return drawn;
}
