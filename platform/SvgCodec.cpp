// SVG through librsvg and cairo, rasterised straight at the size the caller
// wants (the picture's own size when it wants none), as RGBA rows. Both are
// opened when an SVG is first decoded, in the decoder's process: the
// program itself does not carry them.
#include "platform/PictureFormats.h"

#include "platform/LateLibrary.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cmath>
#include <cstring>

namespace {
// Turns an SVG's bytes into straight RGBA pixels through two libraries opened at run time.
// DecodeSvg gets the function table from Svg, parses the document, settles its size with OwnSize,
// lets the caller's SizeWanted choose a target, draws onto a cairo surface of that size and has
// Unpremultiply copy the result into the DecodedPicture. The library calls all go through the
// SvgApi table, so none can be made before Svg has returned it.
constexpr const char* kRsvgLibrary = "librsvg-2.so.2";
constexpr const char* kCairoLibrary = "libcairo.so.2";

// The functions of librsvg and cairo that the decode uses.
struct SvgApi {
    // decltype only reads the type from the header and never evaluates the call, so these members
    // are type-checked without the program needing the symbols at link time.
    decltype(&rsvg_handle_new_from_data) newFromData = nullptr;
    decltype(&rsvg_handle_get_intrinsic_size_in_pixels) sizeInPixels = nullptr;
    decltype(&rsvg_handle_get_intrinsic_dimensions) dimensions = nullptr;
    decltype(&rsvg_handle_render_document) renderDocument = nullptr;
    decltype(&cairo_image_surface_create) surfaceCreate = nullptr;
    decltype(&cairo_image_surface_get_data) surfaceData = nullptr;
    decltype(&cairo_image_surface_get_stride) surfaceStride = nullptr;
    decltype(&cairo_surface_flush) surfaceFlush = nullptr;
    decltype(&cairo_surface_destroy) surfaceDestroy = nullptr;
    decltype(&cairo_create) create = nullptr;
    decltype(&cairo_scale) scale = nullptr;
    decltype(&cairo_status) status = nullptr;
    decltype(&cairo_destroy) destroy = nullptr;
    // GLib's and GObject's, which librsvg brings: the program links neither
    decltype(&g_object_unref) objectUnref = nullptr;
    decltype(&g_error_free) errorFree = nullptr;
};

// librsvg and cairo opened once, or null with *error saying why.
const SvgApi* Svg(std::string* error)
{
    const SvgApi* api = LoadOnce<SvgApi>(
        [](SvgApi* api, std::string* failure) {
            // cairo is tried only after librsvg opened, so failure keeps the first reason. A null
            // cairo therefore stands for either library missing, and the return below needs to
            // test just that one.
            void* rsvg = OpenLateLibrary(kRsvgLibrary, failure);
            void* cairo = rsvg != nullptr ? OpenLateLibrary(kCairoLibrary, failure) : nullptr;
            const auto fromRsvg = [&](const char* name, auto** out) {
                return Bind(rsvg, kRsvgLibrary, name, out, failure);
            };
            const auto fromCairo = [&](const char* name, auto** out) {
                return Bind(cairo, kCairoLibrary, name, out, failure);
            };
            // The chain stops at the first function that cannot be bound, so a table counts as
            // loaded only when every member was filled; callers use the members without testing
            // them for null.
            return cairo != nullptr && fromRsvg("rsvg_handle_new_from_data", &api->newFromData) &&
                   fromRsvg("rsvg_handle_get_intrinsic_size_in_pixels", &api->sizeInPixels) &&
                   fromRsvg("rsvg_handle_get_intrinsic_dimensions", &api->dimensions) &&
                   fromRsvg("rsvg_handle_render_document", &api->renderDocument) &&
                   fromCairo("cairo_image_surface_create", &api->surfaceCreate) &&
                   fromCairo("cairo_image_surface_get_data", &api->surfaceData) &&
                   fromCairo("cairo_image_surface_get_stride", &api->surfaceStride) &&
                   fromCairo("cairo_surface_flush", &api->surfaceFlush) &&
                   fromCairo("cairo_surface_destroy", &api->surfaceDestroy) &&
                   fromCairo("cairo_create", &api->create) && fromCairo("cairo_scale", &api->scale) &&
                   fromCairo("cairo_status", &api->status) && fromCairo("cairo_destroy", &api->destroy) &&
                   fromRsvg("g_object_unref", &api->objectUnref) && fromRsvg("g_error_free", &api->errorFree);
        },
        error);
    if (api == nullptr && error != nullptr) *error = "SVG: " + *error;
    return api;
}
// The document's own size in pixels: its width and height, or else its viewBox.
bool OwnSize(const SvgApi& api, RsvgHandle* svg, double* width, double* height)
{
    // Fails when width or height is absent or relative, such as 100%, since those have no pixel
    // value without a viewport. The > 0 tests matter because DecodeSvg divides by both values.
    if (api.sizeInPixels(svg, width, height) && *width > 0 && *height > 0) return true;
    gboolean hasViewBox = FALSE;
    RsvgRectangle viewBox = {0, 0, 0, 0};
    api.dimensions(svg, nullptr, nullptr, nullptr, nullptr, &hasViewBox, &viewBox);
    // With viewBox="0 0 24 16" and no usable width or height, the size becomes 24 x 16, one pixel
    // per unit.
    if (!hasViewBox || viewBox.width <= 0 || viewBox.height <= 0) return false;
    *width = viewBox.width;
    *height = viewBox.height;
    return true;
}

// cairo keeps native-endian premultiplied ARGB words; the decoder hands out
// straight R, G, B, A bytes.
void Unpremultiply(const unsigned char* surface, int surfaceStride, DecodedPicture* out)
{
    // Walks the picture's own width and height, so the surface must have been made with exactly
    // those. Each side steps by its own stride in bytes, as rows may be padded.
    for (int y = 0; y < out->height; ++y) {
        const auto* src = reinterpret_cast<const uint32_t*>(surface + static_cast<size_t>(y) * surfaceStride);
        unsigned char* d = out->pixels.data() + static_cast<size_t>(y) * out->stride;
        for (int x = 0; x < out->width; ++x, d += 4) {
            const uint32_t argb = src[x];
            const unsigned a = argb >> 24;
            const unsigned channels[3] = {(argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF};
            for (int c = 0; c < 3; ++c) {
                // Adding a / 2 rounds to nearest instead of down. For the word 0x80400000, a is
                // 128 and red 64: (64 * 255 + 64) / 128 = 128. A premultiplied channel never
                // exceeds a, so the result stays within 255; a of 0 is handled apart to avoid
                // dividing by zero.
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
    const SvgApi* api = Svg(error);
    if (api == nullptr) return false;
    // One GError serves both parsing and rendering. That works because a successful parse leaves
    // it null, as GLib expects of an error passed in again.
    GError* gerror = nullptr;
    RsvgHandle* svg = api->newFromData(bytes, length, &gerror);
    if (svg == nullptr) {
        *error = std::string("SVG: ") + (gerror != nullptr ? gerror->message : "damaged document");
        if (gerror != nullptr) api->errorFree(gerror);
        return false;
    }
    double ownWidth = 0.0;
    double ownHeight = 0.0;
    if (!OwnSize(*api, svg, &ownWidth, &ownHeight)) {
        *error = "SVG: the document has no size";
        api->objectUnref(svg);
        return false;
    }
    // compared as doubles first: a huge size must not overflow the conversion
    const bool sane = ownWidth <= kMaxPictureSide && ownHeight <= kMaxPictureSide;
    // When sane is false the || stops here, so neither value is converted to an integer; the
    // message is then set below, since PictureSidesAllowed did not run.
    if (!sane || !PictureSidesAllowed(static_cast<long long>(std::ceil(ownWidth)),
                                      static_cast<long long>(std::ceil(ownHeight)), error)) {
        if (!sane) *error = "SVG: the document is too large";
        api->objectUnref(svg);
        return false;
    }
    // Rounded up so that a fraction of a pixel keeps its column: 99.2 x 50 becomes 100 x 50. The
    // scale further down divides by the unrounded size, so the drawing still fills the last
    // column.
    out->own = {static_cast<int>(std::ceil(ownWidth)), static_cast<int>(std::ceil(ownHeight))};
    PictureSize target = wanted.For(out->own);
    // A wanted size without a positive width and height means the picture's own size.
    if (target.width <= 0 || target.height <= 0) target = out->own;
    if (!AllocatePicture(target.width, target.height, 32, out, error)) {
        api->objectUnref(svg);
        return false;
    }

    cairo_surface_t* surface = api->surfaceCreate(CAIRO_FORMAT_ARGB32, target.width, target.height);
    // cairo_create returns a context even for a surface that failed, carrying the error with it.
    // The single status check below therefore covers the surface, the context and the scale.
    cairo_t* cr = api->create(surface);
    // stretch the document's own box onto the target, whatever its aspect
    api->scale(cr, target.width / ownWidth, target.height / ownHeight);
    // The viewport is in the document's units, before scaling. A 100 x 50 document with a 200 x
    // 200 target is scaled by 2 and 4, so this box covers the whole target.
    const RsvgRectangle viewport = {0.0, 0.0, ownWidth, ownHeight};
    const bool drawn =
        api->status(cr) == CAIRO_STATUS_SUCCESS && api->renderDocument(svg, cr, &viewport, &gerror);
    api->destroy(cr);
    if (drawn) {
        // cairo requires a flush before its pixels are read directly, as drawing may still be
        // pending.
        api->surfaceFlush(surface);
        Unpremultiply(api->surfaceData(surface), api->surfaceStride(surface), out);
    } else {
        *error = std::string("SVG: ") + (gerror != nullptr ? gerror->message : "cannot be drawn");
    }
    // Freed only now because the message above is copied out of it first.
    if (gerror != nullptr) api->errorFree(gerror);
    api->surfaceDestroy(surface);
    api->objectUnref(svg);
    return drawn;
}

// Runs the loading step alone, so a missing library shows up before there is a picture to decode.
bool PrepareSvgDecoder(std::string* error) { return Svg(error) != nullptr; }
