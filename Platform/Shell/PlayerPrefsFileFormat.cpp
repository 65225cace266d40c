/*
 * Turns a map of typed preference entries into XML-like text and back. Write appends one element
 * per entry, in map order, to a single string. Read moves a Reader cursor over the bytes and has
 * ReadEntry take one element at a time into a local map; the first failure ends the loop, with its
 * reason and offset kept in the Reader. The caller's map is swapped in only once the closing root
 * has been seen with nothing but whitespace after it. ReadEntry spells out the opening tags itself
 * while closing tags come from KindName, so a new kind has to be added in both places.
 */
#include "Platform/Shell/PlayerPrefsFileFormat.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

namespace
{
// Read matches these strings byte for byte, so changing even a space or a quote in the root tags
// makes files already written unreadable.
const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
const char kRootOpen[] = "<prefs version=\"1\">";
const char kRootClose[] = "</prefs>";

// Bytes from 0x80 up pass through unchanged, which keeps UTF-8 sequences whole. The quote is
// escaped because a key sits inside a quoted attribute; string values get the same treatment.
void AppendEscaped(std::string& out, const std::string& text)
{
    for (const char c : text)
    {
        // Where char is signed, a byte such as 0xC3 is negative and would pass the test for less
        // than 0x20; the unsigned copy prevents that.
        const unsigned char byte = static_cast<unsigned char>(c);
        switch (c)
        {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default:
                if (byte < 0x20 || byte == 0x7F)
                {
                    // The longest result is "&#x7F;", six characters and the terminating null, so
                    // eight bytes are enough.
                    char reference[8];
                    std::snprintf(reference, sizeof(reference), "&#x%X;", byte);
                    out += reference;
                }
                else
                {
                    out += c;
                }
        }
    }
}

const char* KindName(PlayerPrefsValue::Kind kind)
{
    switch (kind)
    {
        case PlayerPrefsValue::kInt: return "int";
        case PlayerPrefsValue::kFloat: return "float";
        case PlayerPrefsValue::kString: return "string";
    }
    return "string";
}

// The caller has already limited the code point to 0x10FFFF and refused surrogates, so one to four
// bytes always suffice. For example 0xE9 takes the second branch: 0xC0 | 3 gives 0xC3 and 0x80 |
// 0x29 gives 0xA9.
void AppendUtf8(std::string& out, uint32_t codePoint)
{
    if (codePoint < 0x80)
    {
        out += static_cast<char>(codePoint);
    }
    else if (codePoint < 0x800)
    {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
    else if (codePoint < 0x10000)
    {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

// A cursor over the file's bytes; every failure records the first reason and its offset.
class Reader
{
public:
    Reader(const char* data, size_t size) : m_Data(data), m_Size(size) {}

    // Returns false in every case, so that a caller can record a reason and leave in one
    // statement. The offset is where the cursor stands at that moment: for a bad number that is
    // just after the closing tag, since ReadEntry converts the text last.
    bool Fail(const char* reason)
    {
        if (m_Error.empty())
            m_Error = std::string(reason) + " at byte " + std::to_string(m_Position);
        return false;
    }
    const std::string& Error() const { return m_Error; }
    bool AtEnd() const { return m_Position >= m_Size; }

    void SkipWhitespace()
    {
        while (m_Position < m_Size)
        {
            const char c = m_Data[m_Position];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
                break;
            ++m_Position;
        }
    }

    bool LookingAt(const char* text) const
    {
        // The cursor never moves past m_Size, so the subtraction below cannot wrap, and the length
        // test keeps memcmp inside the data.
        const size_t length = std::strlen(text);
        return m_Size - m_Position >= length && std::memcmp(m_Data + m_Position, text, length) == 0;
    }

    bool Consume(const char* text)
    {
        if (!LookingAt(text))
            return false;
        m_Position += std::strlen(text);
        return true;
    }

    bool Expect(const char* text, const char* reason)
    {
        // Fail runs only when the text did not match; on a match the cursor has already moved past
        // it.
        return Consume(text) || Fail(reason);
    }

    // Unescaped text up to (not including) the terminator byte; raw '<' and, inside an
    // attribute, raw '"' are refused by stopping there.
    bool ReadText(char terminator, std::string& out)
    {
        out.clear();
        while (m_Position < m_Size)
        {
            const char c = m_Data[m_Position];
            // This test has to come before the one for '<': element text is read with '<' itself
            // as the terminator, and there it is the normal end.
            if (c == terminator)
                return true;
            if (c == '<')
                return Fail("unexpected '<' in text");
            if (c == '&')
            {
                if (!ReadReference(out))
                    return false;
                // ReadReference has moved the cursor past the semicolon already, so the step at
                // the bottom of the loop must be skipped.
                continue;
            }
            out += c;
            ++m_Position;
        }
        return Fail("text runs to the end of the file");
    }

private:
    // Entered with the cursor on '&'. The named entities are tried first, then the numeric form:
    // "&#xA;" consumes "&#" and "x", collects the digit 10, consumes the semicolon and appends a
    // newline. Zero is accepted, since the writer emits a null byte as "&#x0;".
    bool ReadReference(std::string& out)
    {
        static const struct { const char* name; char value; } kEntities[] = {
            {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
        for (const auto& entity : kEntities)
        {
            if (Consume(entity.name))
            {
                out += entity.value;
                return true;
            }
        }
        if (!Consume("&#"))
            return Fail("unknown entity");
        // Only a lower-case x marks hexadecimal; in "&#X41;" the X is refused as a bad digit.
        const bool hex = Consume("x");
        uint32_t codePoint = 0;
        int digits = 0;
        while (m_Position < m_Size && m_Data[m_Position] != ';')
        {
            const char c = m_Data[m_Position];
            int digit;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (hex && c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else
                return Fail("bad digit in character reference");
            codePoint = codePoint * (hex ? 16 : 10) + static_cast<uint32_t>(digit);
            // Checking after every digit keeps the sum from overflowing: at most 0x10FFFF goes
            // into the next step, and 0x10FFFF * 16 + 15 still fits in 32 bits. The digit limit
            // also refuses long runs of leading zeros.
            if (++digits > 8 || codePoint > 0x10FFFF)
                return Fail("character reference out of range");
            ++m_Position;
        }
        // No digits means "&#;" or "&#x;". The loop stops only at a semicolon or at the end of the
        // data, so a failed Consume here means that the data ran out.
        if (digits == 0 || !Consume(";"))
            return Fail("unterminated character reference");
        // Surrogates have no valid UTF-8 encoding, so they are refused before AppendUtf8, which
        // does not check for them.
        if (codePoint >= 0xD800 && codePoint <= 0xDFFF)
            return Fail("character reference names a surrogate");
        AppendUtf8(out, codePoint);
        return true;
    }

    // Borrowed, not copied: the bytes must outlive the Reader.
    const char* m_Data;
    size_t m_Size;
    size_t m_Position = 0;
    std::string m_Error;
};

// The number must fill the whole text: from_chars skips no leading whitespace, and comparing
// result.ptr with end refuses trailing characters. So " 3", "3 " and "2147483648" all fail, the
// last one as out of range for a 32-bit int.
bool ParseInt(const std::string& text, int& value)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (begin != end && *begin == '+')
        return false;
    const std::from_chars_result result = std::from_chars(begin, end, value);
    return result.ec == std::errc() && result.ptr == end && begin != end;
}

// from_chars ignores the locale, so the decimal point is always a dot, and it accepts the "inf"
// and "nan" forms that to_chars writes. A number too large for a float, such as "1e50", is
// refused.
bool ParseFloat(const std::string& text, float& value)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    const std::from_chars_result result = std::from_chars(begin, end, value);
    if (result.ec != std::errc() || result.ptr != end || begin == end)
        return false;
    // "nan(123)" reads with a payload that the writer's "nan" would not keep; one NaN per sign.
    if (std::isnan(value))
        value = std::copysign(std::numeric_limits<float>::quiet_NaN(), value);
    return true;
}

// Reads one element from its opening tag to its closing tag and adds it to the map as the last
// step, so a malformed element adds nothing.
bool ReadEntry(Reader& reader, PlayerPrefsEntries& entries)
{
    PlayerPrefsValue::Kind kind;
    // The space is part of the match, so a longer tag name such as "<integer" is not taken for
    // "<int".
    if (reader.Consume("<int "))
        kind = PlayerPrefsValue::kInt;
    else if (reader.Consume("<float "))
        kind = PlayerPrefsValue::kFloat;
    else if (reader.Consume("<string "))
        kind = PlayerPrefsValue::kString;
    else
        return reader.Fail("expected <int, <float or <string");

    std::string key;
    if (!reader.Expect("key=\"", "expected key=\"") || !reader.ReadText('"', key) ||
        !reader.Expect("\">", "expected \">"))
        return false;
    std::string text;
    // The '<' stays unread, because it is the first byte of the closing tag expected next.
    if (!reader.ReadText('<', text))
        return false;
    // Building the closing tag from the kind refuses mismatched pairs such as <int
    // key="a">3</float>.
    const std::string closing = std::string("</") + KindName(kind) + ">";
    if (!reader.Expect(closing.c_str(), "element not closed by its own name"))
        return false;

    PlayerPrefsValue value;
    value.kind = kind;
    if (kind == PlayerPrefsValue::kInt && !ParseInt(text, value.intValue))
        return reader.Fail("not a 32-bit integer");
    if (kind == PlayerPrefsValue::kFloat && !ParseFloat(text, value.floatValue))
        return reader.Fail("not a float");
    if (kind == PlayerPrefsValue::kString)
        value.stringValue = std::move(text);
    // emplace leaves an existing entry alone and reports false, so a repeated key fails the whole
    // read instead of silently picking one of the two values.
    if (!entries.emplace(std::move(key), std::move(value)).second)
        return reader.Fail("duplicate key");
    return true;
}
}

// As in Float and String below, only the field that the kind names is set. The others keep their
// defaults, and comparison and writing ignore them.
PlayerPrefsValue PlayerPrefsValue::Int(int value)
{
    PlayerPrefsValue result;
    result.kind = kInt;
    result.intValue = value;
    return result;
}

PlayerPrefsValue PlayerPrefsValue::Float(float value)
{
    PlayerPrefsValue result;
    result.kind = kFloat;
    result.floatValue = value;
    return result;
}

PlayerPrefsValue PlayerPrefsValue::String(const std::string& value)
{
    PlayerPrefsValue result;
    result.kind = kString;
    result.stringValue = value;
    return result;
}

bool PlayerPrefsValue::operator==(const PlayerPrefsValue& other) const
{
    if (kind != other.kind)
        return false;
    switch (kind)
    {
        case kInt: return intValue == other.intValue;
        case kFloat:
            // NaNs are settled before the memcmp, which would also compare their payload bits. The
            // sign is taken with signbit because ordinary comparisons with a NaN cannot tell it.
            if (std::isnan(floatValue) || std::isnan(other.floatValue))
                return std::isnan(floatValue) && std::isnan(other.floatValue) &&
                       std::signbit(floatValue) == std::signbit(other.floatValue);
            return std::memcmp(&floatValue, &other.floatValue, sizeof(float)) == 0;
        case kString: return stringValue == other.stringValue;
    }
    return false;
}

std::string PlayerPrefsFileFormat::Write(const PlayerPrefsEntries& entries)
{
    std::string out;
    out += kDeclaration;
    out += '\n';
    out += kRootOpen;
    out += '\n';
    for (const auto& entry : entries)
    {
        const PlayerPrefsValue& value = entry.second;
        const char* kind = KindName(value.kind);
        out += "  <";
        out += kind;
        out += " key=\"";
        AppendEscaped(out, entry.first);
        out += "\">";
        if (value.kind == PlayerPrefsValue::kInt)
        {
            out += std::to_string(value.intValue);
        }
        else if (value.kind == PlayerPrefsValue::kFloat)
        {
            char number[64];
            // Without a format or precision, to_chars gives the shortest text that reads back to
            // the same float, well within 64 characters. It writes no terminating null, hence the
            // append up to result.ptr.
            const std::to_chars_result result = std::to_chars(number, number + sizeof(number), value.floatValue);
            out.append(number, result.ptr);
        }
        else
        {
            AppendEscaped(out, value.stringValue);
        }
        out += "</";
        out += kind;
        out += ">\n";
    }
    out += kRootClose;
    out += '\n';
    return out;
}

bool PlayerPrefsFileFormat::Read(const char* data, size_t size, PlayerPrefsEntries& entries, std::string& error)
{
    Reader reader(data, size);
    PlayerPrefsEntries read;
    bool ok = true;
    reader.SkipWhitespace();
    // The result is ignored on purpose: a file without the declaration is accepted, provided the
    // root tag follows.
    reader.Consume(kDeclaration);
    reader.SkipWhitespace();
    // A root tag with other attributes is reported as an unsupported version, and anything else as
    // not being a preferences file at all.
    if (!reader.Consume(kRootOpen))
        ok = reader.LookingAt("<prefs ") ? reader.Fail("unsupported version") : reader.Fail("expected <prefs version=\"1\">");
    while (ok)
    {
        reader.SkipWhitespace();
        // Tested before the end of data and before ReadEntry, which would refuse the closing tag
        // as an unknown element. A root without entries therefore reads as an empty map.
        if (reader.Consume(kRootClose))
            break;
        if (reader.AtEnd())
            ok = reader.Fail("file ends before </prefs>");
        else
            ok = ReadEntry(reader, read);
    }
    if (ok)
    {
        reader.SkipWhitespace();
        if (!reader.AtEnd())
            ok = reader.Fail("bytes after </prefs>");
    }
    if (!ok)
    {
        error = reader.Error();
        return false;
    }
    // The previous contents go into the local map and are destroyed with it on return.
    entries.swap(read);
    error.clear();
    return true;
}
