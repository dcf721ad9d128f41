// Bounds checked on a property list's bytes before any reader expands them:
// how deep it nests, how many values reading it makes, and in the binary form
// that every reference stays inside the object table and none leads back to
// an object that holds it. A few hundred bytes of shared references can stand
// for billions of values, and libplist copies each one out and follows the
// nesting down the stack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The values a catalogue's reading may make: far more than any catalogue of
// car types holds, and a few hundred megabytes at the most.
constexpr size_t kPlistMaxValues = 250000;

// The binary form ("bplist00"): its trailer, offset table and object graph.
// False with a reason when it is damaged, holds a cycle, nests deeper than
// kPlistMaxDepth or would expand to more than kPlistMaxValues values.
bool CheckBinaryPlistBounds(const uint8_t* bytes, size_t size, std::string* error);

// The XML form: the nesting of its arrays and dictionaries and the number of
// its elements, counted outside comments and character data.
bool CheckXmlPlistBounds(const uint8_t* bytes, size_t size, std::string* error);
