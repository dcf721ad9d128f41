// The old text form of property lists: a recursive-descent reader over the
// bytes, with a depth bound, that names the line of the first fault.
#include "data/PropertyList.h"

#include "data/PlistBounds.h"

#include <cctype>

namespace {

// One cursor, p_, runs forward through the bytes, and each reader leaves it just past what it
// consumed. ReadValue looks at the first character and hands over to a reader for that form;
// arrays and dictionaries call it again for their contents. A reader that fails stores its reason
// through Error and returns false, and its callers return at once, so line_ still stands at the
// fault when ReadRoot builds the message. A reader object serves one ReadRoot call, since nothing
// resets the cursor or the counters.
class TextReader {
public:
    // The text needs no terminating NUL, because the readers compare p_ with end_ before they read
    // a byte.
    TextReader(const char* text, size_t size) : p_(text), end_(text + size) {}

    bool ReadRoot(PlistValue* out, std::string* error)
    {
        if (end_ - p_ >= 3 && static_cast<unsigned char>(p_[0]) == 0xEF && static_cast<unsigned char>(p_[1]) == 0xBB &&
            static_cast<unsigned char>(p_[2]) == 0xBF)
            p_ += 3;  // a UTF-8 byte-order mark
        if (!SkipSpace()) return Fail(error);
        if (p_ == end_) {
            why_ = "empty";
            return Fail(error);
        }
        // Trailing white space and comments are skipped before the end test, so a final newline is
        // accepted but a second value is not.
        if (!ReadValue(0, out) || !SkipSpace()) return Fail(error);
        if (p_ != end_) {
            why_ = std::string("unexpected '") + Shown(*p_) + "' after the end of the list";
            return Fail(error);
        }
        return true;
    }

private:
    const char* p_;
    const char* const end_;
    int line_ = 1;
    size_t values_ = 0;  // values read so far, keys among them
    std::string why_;

    // Keeps messages printable: a byte outside visible ASCII is written in hex, so a line feed
    // appears as \x0a.
    static std::string Shown(char c)
    {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7F) return std::string(1, c);
        static const char* const kHex = "0123456789abcdef";
        return std::string("\\x") + kHex[u >> 4] + kHex[u & 15];
    }

    bool Fail(std::string* error) const
    {
        *error = "not a text property list: line " + std::to_string(line_) + ": " + why_;
        return false;
    }

    // Returns false so that a reader can store the reason and give up in one return statement.
    bool Error(const std::string& why)
    {
        why_ = why;
        return false;
    }

    // White space and comments; false for a comment that never ends.
    bool SkipSpace()
    {
        // Lines are counted by line feed alone, so a CR LF pair counts once. A // comment stops
        // before its line feed, which the next turn then counts.
        while (p_ < end_) {
            const char c = *p_;
            if (c == '\n') {
                ++line_;
                ++p_;
            } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
                ++p_;
            } else if (c == '/' && p_ + 1 < end_ && p_[1] == '/') {
                while (p_ < end_ && *p_ != '\n') ++p_;
            } else if (c == '/' && p_ + 1 < end_ && p_[1] == '*') {
                const int opened = line_;
                p_ += 2;
                // Two bytes are compared, so the loop stops while one is still left; a lone last
                // byte cannot close the comment.
                while (p_ + 1 < end_ && !(p_[0] == '*' && p_[1] == '/')) {
                    if (*p_ == '\n') ++line_;
                    ++p_;
                }
                if (p_ + 1 >= end_) {
                    // The message names the line where the comment began, not the last line of the
                    // text.
                    line_ = opened;
                    return Error("a /* comment that is never closed");
                }
                p_ += 2;
            } else {
                return true;
            }
        }
        return true;
    }

    // Slash and colon are included, so a//b is one bare word: comments are recognised only between
    // tokens.
    static bool IsBare(char c)
    {
        const unsigned char u = static_cast<unsigned char>(c);
        return std::isalnum(u) || c == '_' || c == '$' || c == '+' || c == '/' || c == ':' || c == '.' || c == '-';
    }

    // Callers pass no surrogates and nothing above 0x10FFFF, so four bytes suffice. For example,
    // 0x20AC takes the three-byte branch and becomes E2 82 AC.
    static void AppendUtf8(uint32_t code, std::string* out)
    {
        if (code < 0x80) {
            *out += static_cast<char>(code);
        } else if (code < 0x800) {
            *out += static_cast<char>(0xC0 | (code >> 6));
            *out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            *out += static_cast<char>(0xE0 | (code >> 12));
            *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            *out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            *out += static_cast<char>(0xF0 | (code >> 18));
            *out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            *out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    static int HexValue(char c)
    {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // Four hex digits after \U; false when they are not there.
    bool ReadUnit(uint32_t* unit)
    {
        *unit = 0;
        // The digits come in from the most significant down, so 00e9 gives 0xE9.
        for (int i = 0; i < 4; ++i) {
            if (p_ == end_ || HexValue(*p_) < 0) return Error("\\U needs four hex digits");
            *unit = (*unit << 4) | static_cast<uint32_t>(HexValue(*p_++));
        }
        return true;
    }

    // Called with the cursor just past the backslash; appends what the escape stands for.
    bool ReadEscape(std::string* out)
    {
        if (p_ == end_) return Error("a string that is never closed");
        const char c = *p_++;
        switch (c) {
        case 'n': *out += '\n'; return true;
        case 't': *out += '\t'; return true;
        case 'r': *out += '\r'; return true;
        case 'b': *out += '\b'; return true;
        case 'f': *out += '\f'; return true;
        case 'v': *out += '\v'; return true;
        case 'a': *out += '\a'; return true;
        case 'U': {
            uint32_t unit = 0;
            if (!ReadUnit(&unit)) return false;
            // a high surrogate takes the low one of the next \U with it
            if (unit >= 0xD800 && unit < 0xDC00 && p_ + 1 < end_ && p_[0] == '\\' && p_[1] == 'U') {
                p_ += 2;
                uint32_t low = 0;
                if (!ReadUnit(&low)) return false;
                if (low >= 0xDC00 && low < 0xE000) {
                    // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 =
                    // 0x1F600.
                    AppendUtf8(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00), out);
                    return true;
                }
                // The first unit found no partner and becomes the replacement character; the
                // second has already been consumed, so it goes on to the code below instead of
                // being lost.
                AppendUtf8(0xFFFD, out);
                unit = low;
            }
            AppendUtf8(unit >= 0xD800 && unit < 0xE000 ? 0xFFFD : unit, out);
            return true;
        }
        default: break;
        }
        if (c >= '0' && c <= '7') {
            uint32_t code = static_cast<uint32_t>(c - '0');
            // At most three digits in all, so \1012 is the letter A (octal 101, 65) followed by a
            // plain 2.
            for (int i = 0; i < 2 && p_ < end_ && *p_ >= '0' && *p_ <= '7'; ++i)
                code = code * 8 + static_cast<uint32_t>(*p_++ - '0');
            // Three digits can reach 511, so only the low byte is kept. It is taken as a code
            // point: \351 is 0xE9 and is stored as the two bytes C3 A9.
            AppendUtf8(code & 0xFF, out);
            return true;
        }
        if (c == '\n') ++line_;
        *out += c;  // \" \\ \' and any other character stand for themselves
        return true;
    }

    // Either quote mark may open the string and only the same one closes it, so the other can
    // stand inside unescaped. Bytes without a backslash are copied unchanged.
    bool ReadQuoted(PlistValue* out)
    {
        const char quote = *p_++;
        const int opened = line_;
        out->kind = PlistValue::Kind::String;
        while (p_ < end_ && *p_ != quote) {
            const char c = *p_++;
            if (c == '\\') {
                if (!ReadEscape(&out->text)) return false;
                continue;
            }
            if (c == '\n') ++line_;
            out->text += c;
        }
        if (p_ == end_) {
            line_ = opened;
            return Error("a string that is never closed");
        }
        ++p_;
        return true;
    }

    bool ReadData(PlistValue* out)
    {
        ++p_;
        out->kind = PlistValue::Kind::Data;
        // The first digit of a pair waits here, with -1 for none, so white space or a comment may
        // even split a pair.
        int high = -1;
        for (;;) {
            if (!SkipSpace()) return false;
            if (p_ == end_) return Error("data that is never closed with '>'");
            if (*p_ == '>') break;
            const int v = HexValue(*p_);
            if (v < 0) return Error(std::string("'") + Shown(*p_) + "' in data, which holds hex digits only");
            ++p_;
            if (high < 0) {
                high = v;
            } else {
                out->text += static_cast<char>((high << 4) | v);
                high = -1;
            }
        }
        if (high >= 0) return Error("data with an odd number of hex digits");
        ++p_;
        return true;
    }

    bool ReadArray(int depth, PlistValue* out)
    {
        ++p_;
        out->kind = PlistValue::Kind::Array;
        for (;;) {
            if (!SkipSpace()) return false;
            if (p_ == end_) return Error("an array that is never closed with ')'");
            if (*p_ == ')') break;
            // The element is added first and filled in place. The reference stays valid because
            // nested readers grow only the element's own lists.
            out->items.emplace_back();
            if (!ReadValue(depth + 1, &out->items.back()) || !SkipSpace()) return false;
            if (p_ == end_) return Error("an array that is never closed with ')'");
            // After a comma the loop looks for ')' again, so (a, b,) is accepted, while (,) fails
            // in ReadValue.
            if (*p_ == ',') {
                ++p_;
            } else if (*p_ != ')') {
                return Error(std::string("expected ',' or ')' in an array, found '") + Shown(*p_) + "'");
            }
        }
        ++p_;
        return true;
    }

    bool ReadDictionary(int depth, PlistValue* out)
    {
        ++p_;
        out->kind = PlistValue::Kind::Dictionary;
        for (;;) {
            if (!SkipSpace()) return false;
            if (p_ == end_) return Error("a dictionary that is never closed with '}'");
            if (*p_ == '}') break;
            // A key goes through ReadValue, so it may be quoted or bare, and it counts towards the
            // value limit.
            PlistValue key;
            if (!ReadValue(depth + 1, &key)) return false;
            if (key.kind != PlistValue::Kind::String) return Error("a dictionary key that is not a string");
            if (!SkipSpace()) return false;
            if (p_ == end_ || *p_ != '=') return Error("expected '=' after a dictionary key");
            ++p_;
            // keys and items grow together, so a key and its value share an index. A repeated key
            // is kept as another entry.
            out->keys.push_back(key.text);
            out->items.emplace_back();
            if (!SkipSpace() || !ReadValue(depth + 1, &out->items.back()) || !SkipSpace()) return false;
            // The semicolon is required after the last entry too, unlike the comma in an array.
            if (p_ == end_ || *p_ != ';') return Error("expected ';' after a dictionary value");
            ++p_;
        }
        ++p_;
        return true;
    }

    bool ReadValue(int depth, PlistValue* out)
    {
        // Tested before any descent, so hostile nesting ends in an error instead of exhausting the
        // stack. The root is at depth 0.
        if (depth > kPlistMaxDepth) return Error("nested more than " + std::to_string(kPlistMaxDepth) + " levels deep");
        if (++values_ > kPlistMaxValues) return Error("more than " + std::to_string(kPlistMaxValues) + " values");
        if (!SkipSpace()) return false;
        if (p_ == end_) return Error("a value is missing at the end");
        const char c = *p_;
        if (c == '"' || c == '\'') return ReadQuoted(out);
        if (c == '(') return ReadArray(depth, out);
        if (c == '{') return ReadDictionary(depth, out);
        if (c == '<') return ReadData(out);
        if (IsBare(c)) {
            out->kind = PlistValue::Kind::String;
            const char* start = p_;
            while (p_ < end_ && IsBare(*p_)) ++p_;
            // Bare words get no escapes and no number type: 12 is stored as the string "12".
            out->text.assign(start, p_);
            return true;
        }
        return Error(std::string("unexpected '") + Shown(c) + "'");
    }
};

}  // namespace

// On failure out is emptied again, so a caller never sees a half-read tree; error is written only
// then.
bool ReadTextPropertyList(const char* text, size_t size, PlistValue* out, std::string* error)
{
    *out = PlistValue{};
    TextReader reader(text, size);
    if (reader.ReadRoot(out, error)) return true;
    *out = PlistValue{};
    return false;
}
