/*
 * Writes file names so that a shell reads them back, and tells how exactly cmd.exe would do so.
 * Both quoting functions walk the name twice with decodeAt: the first pass decides whether the
 * name can stay as it is, the second builds the quoted text. They share the same view of control
 * characters, but each shell has its own set of characters that call for quotes. The path
 * overloads convert to UTF-8 first and pick the platform's variant at compile time.
 */
#include "quotedname.h"

#include "pathtext.h"

#include <cstdint>
#include <cstdio>

namespace platform {

namespace {

// One character of a name: a valid UTF-8 sequence, or a single byte that is not one.
struct Character {
    // The size is never 0, so loops that advance by it always end.
    std::size_t size = 1;
    std::uint32_t code = 0;
    bool valid = false;
};

// Requires at < text.size(). The lead byte gives the length and the first bits, and each further
// byte adds six: E2 80 AE starts with 2, becomes 0x80, then 0x202E. On failure the result covers
// one byte only, so decoding resumes at the very next byte and no valid character after a broken
// one is lost.
Character decodeAt(const std::string& text, std::size_t at)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
    const unsigned char lead = byte(0);
    Character c;
    c.code = lead;
    if (lead < 0x80) {
        c.valid = true;
        return c;
    }
    std::size_t size = 0;
    std::uint32_t code = 0;
    // The lowest code that needs this length; anything below it is an overlong form, such as C0 AF
    // for '/', and is not valid UTF-8.
    std::uint32_t smallest = 0;
    if ((lead & 0xE0) == 0xC0) {
        size = 2, code = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        size = 3, code = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        size = 4, code = lead & 0x07, smallest = 0x10000;
    } else {
        return c;
    }
    // Checked before the loop, which would otherwise read past the end of a name cut off in
    // mid-sequence.
    if (at + size > text.size())
        return c;
    for (std::size_t k = 1; k < size; ++k) {
        if ((byte(k) & 0xC0) != 0x80)
            return c;
        code = (code << 6) | (byte(k) & 0x3F);
    }
    // Surrogates and codes past U+10FFFF are no characters, even where the bits fit the pattern.
    if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return c;
    c.size = size;
    c.code = code;
    c.valid = true;
    return c;
}

// Characters that change how text reads rather than adding to it.
bool isControl(std::uint32_t code)
{
    return code < 0x20 || code == 0x7F || (code >= 0x80 && code <= 0x9F) || code == 0x061C
        || (code >= 0x200B && code <= 0x200F) || (code >= 0x2028 && code <= 0x202E)
        || (code >= 0x2066 && code <= 0x2069) || code == 0xFEFF;
}

bool isPlain(std::uint32_t code)
{
    // Callers test isControl first, so the invisible characters above 0x80 don't get here.
    if (code >= 0x80)
        return true;
    if ((code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9'))
        return true;
    switch (code) {
    case '_': case '-': case '.': case '/': case ':': case ',': case '+': case '@': case '%': case '=':
        return true;
    default:
        return false;
    }
}

// Gives one escape for use inside $'…'. `firstByte` counts only for an invalid character, which is
// written as its raw byte.
std::string escaped(const Character& c, unsigned char firstByte)
{
    if (!c.valid) {
        char text[8];
        std::snprintf(text, sizeof text, "\\%03o", unsigned(firstByte));
        return text;
    }
    switch (c.code) {
    case '\a': return "\\a";
    case '\b': return "\\b";
    case '\t': return "\\t";
    case '\n': return "\\n";
    case '\v': return "\\v";
    case '\f': return "\\f";
    case '\r': return "\\r";
    case 0x1B: return "\\E";
    default: break;
    }
    char text[16];
    if (c.code < 0x80)
        std::snprintf(text, sizeof text, "\\%03o", unsigned(c.code));
    else
        std::snprintf(text, sizeof text, "\\u%04X", unsigned(c.code));
    return text;
}

// What cmd.exe's own help lists as needing quotes in a name, and white space.
bool isCmdSpecial(std::uint32_t code)
{
    switch (code) {
    case ' ': case '\t': case '&': case '(': case ')': case '[': case ']': case '{': case '}': case '^': case '=':
    case ';': case '!': case '\'': case '+': case ',': case '`': case '~': case '%': case '<': case '>': case '|':
    case '"':
        return true;
    default:
        return false;
    }
}

bool isCmdTypable(const Character& c)
{
    // A double quote would end the quoted name early.
    return c.valid && !isControl(c.code) && c.code != '"';
}

} // namespace

// NotTypable outranks VariablesMayExpand, so it returns at once while a percent sign only sets the
// result and the walk goes on. A single '%' is enough: whether a variable of that name exists is
// not looked up.
NameReading cmdNameReading(const std::string& name)
{
    NameReading reading = NameReading::Exact;
    for (std::size_t at = 0; at < name.size();) {
        const Character c = decodeAt(name, at);
        if (!isCmdTypable(c))
            return NameReading::NotTypable;
        if (c.code == '%')
            reading = NameReading::VariablesMayExpand;
        at += c.size;
    }
    return reading;
}

std::string cmdQuotedName(const std::string& name)
{
    // An empty name without quotes would vanish from the command line.
    bool needsQuotes = name.empty();
    for (std::size_t at = 0; at < name.size();) {
        const Character c = decodeAt(name, at);
        needsQuotes = needsQuotes || !isCmdTypable(c) || isCmdSpecial(c.code);
        at += c.size;
    }
    if (!needsQuotes)
        return name;
    std::string quoted = "\"";
    for (std::size_t at = 0; at < name.size();) {
        const Character c = decodeAt(name, at);
        if (!isCmdTypable(c)) {
            char text[16];
            if (c.valid)
                std::snprintf(text, sizeof text, "<U+%04X>", unsigned(c.code));
            else
                std::snprintf(text, sizeof text, "<%02X>", unsigned(static_cast<unsigned char>(name[at])));
            quoted += text;
        } else {
            quoted.append(name, at, c.size);
        }
        at += c.size;
    }
    return quoted + '"';
}

std::string shellQuotedName(const std::string& name)
{
    if (name.empty())
        return "''";
    bool needsQuotes = false;
    bool needsEscapes = false;
    for (std::size_t at = 0; at < name.size();) {
        const Character c = decodeAt(name, at);
        if (!c.valid || isControl(c.code))
            needsEscapes = true;
        else if (!isPlain(c.code))
            needsQuotes = true;
        at += c.size;
    }
    if (!needsQuotes && !needsEscapes)
        return name;

    // Runs of printable characters in '…', each run of escapes in $'…'.
    std::string quoted;
    // At most one of the two flags is set: whichever kind of quote is open gets closed before the
    // other opens. A name of a, newline, b becomes 'a'$'\n''b', which the shell joins into one
    // word.
    bool inPlainQuotes = false;
    bool inEscapes = false;
    for (std::size_t at = 0; at < name.size();) {
        const Character c = decodeAt(name, at);
        const bool escape = !c.valid || isControl(c.code);
        if (escape) {
            if (inPlainQuotes)
                quoted += '\'', inPlainQuotes = false;
            if (!inEscapes)
                quoted += "$'", inEscapes = true;
            quoted += escaped(c, static_cast<unsigned char>(name[at]));
        } else {
            if (inEscapes)
                quoted += '\'', inEscapes = false;
            // Nothing can be escaped inside '…', so a single quote is written as \' between two
            // quoted runs: it's becomes 'it'\''s'.
            if (c.code == '\'') {
                if (inPlainQuotes)
                    quoted += '\'', inPlainQuotes = false;
                quoted += "\\'";
            } else {
                if (!inPlainQuotes)
                    quoted += '\'', inPlainQuotes = true;
                quoted.append(name, at, c.size);
            }
        }
        at += c.size;
    }
    // Closes the run that the last character left open; after a final \' there is none.
    if (inPlainQuotes || inEscapes)
        quoted += '\'';
    return quoted;
}

std::string quotedName(const std::string& name)
{
#ifdef _WIN32
    return cmdQuotedName(name);
#else
    return shellQuotedName(name);
#endif
}

std::string quotedPath(const std::filesystem::path& path)
{
    return quotedName(utf8Path(path));
}

NameReading nameReading(const std::filesystem::path& path)
{
#ifdef _WIN32
    return cmdNameReading(utf8Path(path));
#else
    (void)path;
    return NameReading::Exact;
#endif
}

} // namespace platform
