// Property lists as the download catalogue comes in them: the XML and binary
// forms (read with libplist) and the old text form of parentheses and quoted
// strings (read here, as libplist 2.2 has no reader for it). In: bytes; out: a
// small tree of values, or a one-line reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct PlistValue {
    enum class Kind { String, Array, Dictionary, Data, Other };
    Kind kind = Kind::Other;  // Other: numbers, dates, booleans and the like, not kept
    std::string text;                // String: its text in UTF-8; Data: its bytes
    std::vector<PlistValue> items;   // Array: its items; Dictionary: the values, in order
    std::vector<std::string> keys;   // Dictionary: the key of each value
};

enum class PlistForm { Text, Xml, Binary };

// Nesting deeper than this is refused rather than followed down the stack.
constexpr int kPlistMaxDepth = 128;

// The form the bytes claim by their opening: "bplist" is binary, "<?xml",
// "<!DOCTYPE" or "<plist" (after a byte-order mark and white space) is XML,
// anything else is the text form.
PlistForm DetectPlistForm(const uint8_t* bytes, size_t size);

// Reads a property list of any of the three forms. False with a reason that
// names the form when the bytes are not one.
bool ReadPropertyList(const uint8_t* bytes, size_t size, PlistValue* out, std::string* error);

// The text form alone: strings quoted ("a b", with \" \\ \n \t \r \ooo and
// \Uxxxx escapes) or bare (letters, digits and _$+/:.-), arrays ( a, b ),
// dictionaries { key = value; }, data < 0fbd 7788 >, comments // and /* */.
bool ReadTextPropertyList(const char* text, size_t size, PlistValue* out, std::string* error);

// The XML and binary forms alone, through libplist.
bool ReadLibplistPropertyList(const uint8_t* bytes, size_t size, PlistValue* out, std::string* error);

// A name for a value's kind in messages: "a string", "an array"...
const char* PlistKindName(PlistValue::Kind kind);
