// The XML and binary property-list forms through libplist, turned into
// Tarvo's own small tree, and the choice of reader by the bytes' opening.
#include "data/PropertyList.h"

#include "data/PlistBounds.h"

#include <plist/plist.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Freeing the root node frees the whole tree below it, so only the root may be held this way.
struct PlistDeleter {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};

// Text that libplist hands over in memory of its own, freed with free().
std::string TakeText(char* text, size_t length)
{
    // Copied by length, as data bytes may include NULs. A null pointer gives an empty string, and
    // free accepts it too.
    std::string out = text != nullptr ? std::string(text, length) : std::string();
    std::free(text);
    return out;
}

// Copies one node and, by recursion, everything below it; the top node is at depth 0. On failure
// error holds the reason and out may be partly filled, which ReadLibplistPropertyList clears
// before returning.
bool Convert(plist_t node, int depth, PlistValue* out, std::string* error)
{
    if (depth > kPlistMaxDepth) {
        *error = "nested more than " + std::to_string(kPlistMaxDepth) + " levels deep";
        return false;
    }
    switch (plist_get_node_type(node)) {
    case PLIST_STRING: {
        // by pointer and length: plist_get_string_val asserts (and aborts)
        // on a string that holds a NUL, which a damaged list can
        out->kind = PlistValue::Kind::String;
        uint64_t length = 0;
        // This pointer is to the node's own memory, so it is copied and not freed, unlike the data
        // bytes and dictionary keys that go through TakeText.
        const char* const text = plist_get_string_ptr(node, &length);
        if (text != nullptr) out->text.assign(text, static_cast<size_t>(length));
        return true;
    }
    case PLIST_DATA: {
        out->kind = PlistValue::Kind::Data;
        char* bytes = nullptr;
        uint64_t length = 0;
        plist_get_data_val(node, &bytes, &length);
        out->text = TakeText(bytes, static_cast<size_t>(length));
        return true;
    }
    case PLIST_ARRAY: {
        out->kind = PlistValue::Kind::Array;
        const uint32_t n = plist_array_get_size(node);
        // Sized once before the loop, so the pointers to items passed down stay valid while they
        // are filled.
        out->items.resize(n);
        for (uint32_t i = 0; i < n; ++i)
            if (!Convert(plist_array_get_item(node, i), depth + 1, &out->items[i], error)) return false;
        return true;
    }
    case PLIST_DICT: {
        out->kind = PlistValue::Kind::Dictionary;
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(node, &iter);
        bool ok = true;
        for (;;) {
            char* key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, iter, &key, &value);
            // A null value marks the end of the dictionary.
            if (value == nullptr) {
                std::free(key);
                break;
            }
            // Key and value slot are added together, so that keys[i] belongs to items[i] even when
            // converting the value fails.
            out->keys.push_back(TakeText(key, key != nullptr ? std::strlen(key) : 0));
            out->items.emplace_back();
            if (!Convert(value, depth + 1, &out->items.back(), error)) {
                ok = false;
                // Leaves the loop rather than the function, because the iterator still has to be
                // freed below.
                break;
            }
        }
        std::free(iter);
        return ok;
    }
    default:
        // Succeeds without keeping the value, so a number or date somewhere in a list does not
        // make the rest unreadable.
        out->kind = PlistValue::Kind::Other;
        return true;
    }
}

bool StartsWith(const uint8_t* bytes, size_t size, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    return size >= n && std::memcmp(bytes, prefix, n) == 0;
}

}  // namespace

// Looks only at the opening and promises nothing about the rest. "bplist" must stand at the very
// first byte, while the XML openings may follow a byte-order mark and white space. Empty input
// counts as text.
PlistForm DetectPlistForm(const uint8_t* bytes, size_t size)
{
    if (StartsWith(bytes, size, "bplist")) return PlistForm::Binary;
    size_t i = 0;
    if (StartsWith(bytes, size, "\xEF\xBB\xBF")) i = 3;
    while (i < size && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n')) ++i;
    for (const char* opening : {"<?xml", "<!DOCTYPE", "<plist"})
        if (StartsWith(bytes + i, size - i, opening)) return PlistForm::Xml;
    return PlistForm::Text;
}

bool ReadLibplistPropertyList(const uint8_t* bytes, size_t size, PlistValue* out, std::string* error)
{
    *out = PlistValue{};
    const PlistForm form = DetectPlistForm(bytes, size);
    const char* const formName = form == PlistForm::Binary ? "binary" : "XML";
    if (form == PlistForm::Text) {
        *error = "neither an XML nor a binary property list";
        return false;
    }
    // libplist takes the length as 32 bits; a longer one would be cut by the casts below, and only
    // part of the bytes would be read.
    if (size > UINT32_MAX) {
        *error = std::string("too large for a ") + formName + " property list";
        return false;
    }
    // bounded before libplist expands anything
    std::string bound;
    // Must come before the parse, as libplist builds the full expansion in memory. Convert's own
    // depth test would come too late to prevent that.
    if (!(form == PlistForm::Binary ? CheckBinaryPlistBounds(bytes, size, &bound) : CheckXmlPlistBounds(bytes, size, &bound))) {
        *error = std::string("not a usable ") + formName + " property list: " + bound;
        return false;
    }
    plist_t root = nullptr;
    const char* const text = reinterpret_cast<const char*>(bytes);
    if (form == PlistForm::Binary) plist_from_bin(text, static_cast<uint32_t>(size), &root);
    else plist_from_xml(text, static_cast<uint32_t>(size), &root);
    // Takes the tree before the null test, so that each return from here on frees it; a null root
    // is never passed to the deleter.
    const std::unique_ptr<void, PlistDeleter> owner(root);
    if (root == nullptr) {
        *error = std::string("not a valid ") + formName + " property list";
        return false;
    }
    std::string why;
    // The values in out are copies, so they outlive the tree that owner frees on return.
    if (!Convert(root, 0, out, &why)) {
        *error = std::string("not a usable ") + formName + " property list: " + why;
        *out = PlistValue{};
        return false;
    }
    return true;
}

// Bytes that are not recognised as XML or binary go to the text reader, so it is that reader's
// reason the caller sees for unknown input.
bool ReadPropertyList(const uint8_t* bytes, size_t size, PlistValue* out, std::string* error)
{
    if (DetectPlistForm(bytes, size) != PlistForm::Text) return ReadLibplistPropertyList(bytes, size, out, error);
    return ReadTextPropertyList(reinterpret_cast<const char*>(bytes), size, out, error);
}

const char* PlistKindName(PlistValue::Kind kind)
{
    switch (kind) {
    case PlistValue::Kind::String: return "a string";
    case PlistValue::Kind::Array: return "an array";
    case PlistValue::Kind::Dictionary: return "a dictionary";
    case PlistValue::Kind::Data: return "data";
    // Shares the return below the switch, which also serves a value outside the enumeration.
    case PlistValue::Kind::Other: break;
    }
    return "a number, date or truth value";
}
