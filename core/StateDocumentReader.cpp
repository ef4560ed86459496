/*
 * Turns raw state bytes into an XML element tree in two stages. First, decode checks the encoding
 * (UTF-8 with or without a byte order mark, or UTF-16 in either byte order) and yields well-formed
 * UTF-8 cut at the first NUL. Then parse reads exactly one root element from that text, with
 * limits on nesting depth and attribute count. The Reader walks the text with one cursor, refuses
 * document type declarations, keeps element names, attributes and child elements, and drops
 * character data, comments and CDATA. Any malformed input yields an empty result rather than a
 * partial tree; readNumber separately accepts only a plain decimal number within float range.
 */
#include "StateDocumentReader.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <system_error>
#include <vector>

namespace qv::StateDocumentReader
{

namespace
{

// Encodes one code point as one to four UTF-8 bytes; every caller here passes a value up to
// 0x10FFFF that is not a surrogate.
void appendUtf8 (std::string& out, char32_t c)
{
    if (c < 0x80)
        out += (char) c;
    else if (c < 0x800)
    {
        out += (char) (0xC0 | (c >> 6));
        out += (char) (0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        out += (char) (0xE0 | (c >> 12));
        out += (char) (0x80 | ((c >> 6) & 0x3F));
        out += (char) (0x80 | (c & 0x3F));
    }
    else
    {
        out += (char) (0xF0 | (c >> 18));
        out += (char) (0x80 | ((c >> 12) & 0x3F));
        out += (char) (0x80 | ((c >> 6) & 0x3F));
        out += (char) (0x80 | (c & 0x3F));
    }
}

/** Length of the well-formed UTF-8 sequence starting at s[0] (the Unicode standard's table of
    well-formed byte sequences), 0 when it is ill-formed or cut off. */
std::size_t sequenceLength (const unsigned char* s, std::size_t available) noexcept
{
    // in(k, lo, hi) checks that byte k exists and lies in the range. The narrowed second-byte
    // ranges after E0, ED, F0 and F4 refuse overlong forms, surrogates and values above 0x10FFFF.
    const unsigned b = s[0];
    const auto in = [s, available] (std::size_t k, unsigned lo = 0x80, unsigned hi = 0xBF) {
        return k < available && s[k] >= lo && s[k] <= hi;
    };

    if (b < 0x80)
        return 1;
    if (b >= 0xC2 && b <= 0xDF)
        return in (1) ? 2 : 0;
    if (b == 0xE0)
        return in (1, 0xA0) && in (2) ? 3 : 0;
    if (b == 0xED)
        return in (1, 0x80, 0x9F) && in (2) ? 3 : 0;
    if (b >= 0xE1 && b <= 0xEF)
        return in (1) && in (2) ? 3 : 0;
    if (b == 0xF0)
        return in (1, 0x90) && in (2) && in (3) ? 4 : 0;
    if (b >= 0xF1 && b <= 0xF3)
        return in (1) && in (2) && in (3) ? 4 : 0;
    if (b == 0xF4)
        return in (1, 0x80, 0x8F) && in (2) && in (3) ? 4 : 0;
    // Lead bytes C0, C1 and F5 and above fail here, as do stray continuation bytes.
    return 0;
}

std::optional<std::string> decodeUtf8 (const unsigned char* s, std::size_t size)
{
    std::size_t i = 0;
    // Stops at the first NUL and keeps only the text before it: for the bytes 'a', 0, 0xFF the
    // result is "a", and the 0xFF is never checked. An ill-formed sequence before the NUL fails
    // the whole decode.
    while (i < size && s[i] != 0)
    {
        const auto n = sequenceLength (s + i, size - i);
        if (n == 0)
            return {};
        i += n;
    }
    return std::string (reinterpret_cast<const char*> (s), i);
}

std::optional<std::string> decodeUtf16 (const unsigned char* s, std::size_t size, bool bigEndian)
{
    // An odd byte count cannot consist of whole code units.
    if (size % 2 != 0)
        return {};

    const auto unitAt = [s, bigEndian] (std::size_t i) -> char32_t {
        return bigEndian ? (char32_t) ((s[i] << 8) | s[i + 1]) : (char32_t) ((s[i + 1] << 8) | s[i]);
    };

    std::string out;
    out.reserve (size);
    for (std::size_t i = 0; i < size; i += 2)
    {
        char32_t c = unitAt (i);
        // A zero unit ends the text, as NUL does in decodeUtf8.
        if (c == 0)
            break;
        // A low surrogate with no high surrogate before it is rejected.
        if (c >= 0xDC00 && c <= 0xDFFF)
            return {};
        if (c >= 0xD800 && c <= 0xDBFF)
        {
            // The next unit's two bytes, at i+2 and i+3, must both lie within size.
            if (i + 3 >= size)
                return {};
            const char32_t low = unitAt (i + 2);
            if (low < 0xDC00 || low > 0xDFFF)
                return {};
            // Example: D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        }
        appendUtf8 (out, c);
    }
    return out;
}

//==============================================================================
// XML 1.0 (fifth edition) names, the same sets the framework checks its own names against.
bool isNameStart (char32_t c) noexcept
{
    return c == ':' || c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xD6)
           || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D)
           || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F)
           || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF)
           || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool isNameChar (char32_t c) noexcept
{
    return isNameStart (c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7
           || (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

bool isSpace (char c) noexcept
{
    // Only the four XML blank characters count here; vertical tab and form feed are not blanks,
    // unlike in readNumber.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

/** Reads one document from valid UTF-8 text without NUL characters (decode() makes sure of both). */
class Reader
{
public:
    explicit Reader (std::string_view textToRead) : s (textToRead) {}

    std::unique_ptr<juce::XmlElement> readDocument()
    {
        // Before the root: the XML declaration, comments, processing instructions, blanks.
        if (! skipMisc())
            return {};
        // Depth 1 is the root; readElement refuses anything nested deeper than maxNestingDepth.
        auto root = readElement (1);
        // After the root, only blanks, comments and processing instructions may follow; any other
        // trailing text fails the document.
        if (root == nullptr || ! skipMisc() || i != s.size())
            return {};
        return root;
    }

private:
    bool startsWith (std::string_view t) const noexcept { return s.substr (i).starts_with (t); }

    bool skipSpace() noexcept
    {
        const auto start = i;
        while (i < s.size() && isSpace (s[i]))
            ++i;
        // Reports whether anything was skipped, which readElement relies on because an attribute
        // must be preceded by a blank.
        return i > start;
    }

    bool skipPast (std::string_view terminator) noexcept
    {
        // An unclosed comment or instruction fails instead of running on to the end.
        const auto end = s.find (terminator, i);
        if (end == std::string_view::npos)
            return false;
        i = end + terminator.size();
        return true;
    }

    /** Blanks, comments and processing instructions, which may stand outside the root only. */
    bool skipMisc() noexcept
    {
        for (;;)
        {
            skipSpace();
            if (startsWith ("<!--"))
            {
                if (! skipPast ("-->"))
                    return false;
            }
            else if (startsWith ("<?"))
            {
                if (! skipPast ("?>"))
                    return false;
            }
            else
                return ! startsWith ("<!"); // a document type declaration, or anything else declared
        }
    }

    // An ill-formed sequence reads as code point 0 with length 1; that value is neither a name
    // start nor a name character, so a name stops there.
    char32_t codePointAt (std::size_t at, std::size_t& length) const noexcept
    {
        const auto* p = reinterpret_cast<const unsigned char*> (s.data()) + at;
        length = sequenceLength (p, s.size() - at);
        switch (length)
        {
            case 1: return p[0];
            case 2: return ((char32_t) (p[0] & 0x1F) << 6) | (p[1] & 0x3F);
            case 3: return ((char32_t) (p[0] & 0x0F) << 12) | ((char32_t) (p[1] & 0x3F) << 6) | (p[2] & 0x3F);
            case 4:
                return ((char32_t) (p[0] & 0x07) << 18) | ((char32_t) (p[1] & 0x3F) << 12)
                       | ((char32_t) (p[2] & 0x3F) << 6) | (p[3] & 0x3F);
            default: length = 1; return 0;
        }
    }

    // Returns an empty view, with the cursor unmoved, when the first character cannot start a
    // name.
    std::string_view readName() noexcept
    {
        const auto start = i;
        std::size_t length = 0;
        if (i >= s.size() || ! isNameStart (codePointAt (i, length)))
            return {};
        i += length;
        while (i < s.size() && isNameChar (codePointAt (i, length)))
            i += length;
        return s.substr (start, i - start);
    }

    /** A reference after '&', appended to out: a predefined entity, a character reference, or an
        unknown named entity, which stays as the text it is. */
    bool readReference (std::string& out)
    {
        // start marks the '&', so an unknown entity can be copied whole from there, semicolon
        // included.
        const auto start = i++;
        if (i < s.size() && s[i] == '#')
        {
            ++i;
            const bool hex = i < s.size() && (s[i] == 'x' || s[i] == 'X');
            if (hex)
                ++i;
            char32_t c = 0;
            std::size_t digits = 0;
            // Digits run up to ';'. Any other character, or a value above 0x10FFFF, fails at once,
            // which also keeps c from overflowing on the next multiply.
            for (; i < s.size() && s[i] != ';'; ++i, ++digits)
            {
                const char d = s[i];
                int v = -1;
                if (d >= '0' && d <= '9')
                    v = d - '0';
                else if (hex && d >= 'a' && d <= 'f')
                    v = d - 'a' + 10;
                else if (hex && d >= 'A' && d <= 'F')
                    v = d - 'A' + 10;
                if (v < 0)
                    return false;
                c = c * (hex ? 16 : 10) + (char32_t) v;
                if (c > 0x10FFFF)
                    return false;
            }
            // A closing ';', at least one digit, and a value that is neither NUL nor a surrogate
            // are all required: '&#x41;' appends 'A', while '&#0;' and '&#xD800;' fail.
            if (i >= s.size() || digits == 0 || c == 0 || (c >= 0xD800 && c <= 0xDFFF))
                return false;
            ++i;
            appendUtf8 (out, c);
            return true;
        }

        const auto name = readName();
        if (name.empty() || i >= s.size() || s[i] != ';')
            return false;
        ++i;

        // Example: '&nbsp;' is not one of the five names, so it stays as the six characters
        // '&nbsp;'.
        if (name == "amp")
            out += '&';
        else if (name == "lt")
            out += '<';
        else if (name == "gt")
            out += '>';
        else if (name == "quot")
            out += '"';
        else if (name == "apos")
            out += '\'';
        else
            out.append (s.substr (start, i - start));
        return true;
    }

    bool readAttributeValue (std::string& out)
    {
        if (i >= s.size() || (s[i] != '"' && s[i] != '\''))
            return false;
        const char quote = s[i++];
        // A value ends only at its own quote, so the other quote is plain text inside it. A '<'
        // anywhere in the value fails, as does reaching the end without the closing quote, and '&'
        // starts a reference.
        const std::string_view stops = quote == '"' ? "\"<&" : "'<&";
        for (;;)
        {
            const auto stop = s.find_first_of (stops, i);
            if (stop == std::string_view::npos || s[stop] == '<')
                return false;
            out.append (s.substr (i, stop - i));
            i = stop;
            if (s[i] == quote)
            {
                ++i;
                return true;
            }
            if (! readReference (out))
                return false;
        }
    }

    static juce::String toJuceString (std::string_view utf8)
    {
        // The length is passed explicitly, so the view need not end in a NUL.
        return juce::String::fromUTF8 (utf8.data(), (int) utf8.size());
    }

    std::unique_ptr<juce::XmlElement> readElement (int depth)
    {
        // Depth is checked before anything is read, so input nested too deeply fails without
        // growing the stack further.
        if (depth > maxNestingDepth || ! startsWith ("<"))
            return {};
        ++i;
        const auto tag = readName();
        if (tag.empty())
            return {};

        auto element = std::make_unique<juce::XmlElement> (toJuceString (tag));
        // Holds the attribute names seen so far, as views into the text, for the count and
        // duplicate checks; the duplicate check is a linear scan bounded by maxAttributes.
        std::vector<std::string_view> names;

        for (;;)
        {
            // spaced records whether a blank came before this attribute, so 'a="1"b="2"' fails
            // because b has none before it.
            const bool spaced = skipSpace();
            if (startsWith ("/>"))
            {
                i += 2;
                return element;
            }
            if (startsWith (">"))
            {
                ++i;
                break;
            }

            const auto name = spaced ? readName() : std::string_view();
            if (name.empty() || (int) names.size() >= maxAttributes)
                return {};
            for (const auto& other : names)
                if (other == name)
                    return {}; // not well-formed, and the framework would play one value and save the other

            // Blanks may surround the '='.
            skipSpace();
            if (! startsWith ("="))
                return {};
            ++i;
            skipSpace();
            std::string value;
            if (! readAttributeValue (value))
                return {};
            names.push_back (name);
            element->setAttribute (juce::Identifier (toJuceString (name)), toJuceString (value));
        }

        // Content. Children are prepended in reverse at the end: appending walks the whole list.
        std::vector<std::unique_ptr<juce::XmlElement>> children;
        for (;;)
        {
            // Running out of text before the end tag fails, because every element must be closed.
            if (i >= s.size())
                return {};
            if (s[i] != '<')
            {
                // Character data, including any references in it, is skipped without being read.
                i = s.find ('<', i); // character data: dropped
                if (i == std::string_view::npos)
                    return {};
                continue;
            }
            if (startsWith ("</"))
            {
                i += 2;
                // The end tag must repeat the start tag's name exactly: '</a >' is accepted, but
                // '</ a>' is not.
                if (readName() != tag)
                    return {};
                skipSpace();
                if (! startsWith (">"))
                    return {};
                ++i;
                break;
            }
            if (startsWith ("<!--"))
            {
                if (! skipPast ("-->"))
                    return {};
                continue;
            }
            // CDATA sections are skipped the same way as comments.
            if (startsWith ("<![CDATA["))
            {
                if (! skipPast ("]]>"))
                    return {};
                continue;
            }
            // Document type and other declarations, and processing instructions, are refused
            // inside an element.
            if (startsWith ("<!") || startsWith ("<?"))
                return {};

            auto child = readElement (depth + 1);
            if (child == nullptr)
                return {};
            children.push_back (std::move (child));
        }

        // Walking from last to first and prepending each child restores document order: for a, b,
        // c it prepends c, then b, then a. release hands ownership to the element.
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            element->prependChildElement (it->release());
        return element;
    }

    std::string_view s;
    std::size_t i = 0;
};

} // namespace

//==============================================================================
std::optional<std::string> decode (const void* bytes, std::size_t size)
{
    // A null pointer fails whatever the size.
    if (bytes == nullptr)
        return {};
    const auto* s = static_cast<const unsigned char*> (bytes);

    // A UTF-8 byte order mark is skipped before decoding.
    if (size >= 3 && s[0] == 0xEF && s[1] == 0xBB && s[2] == 0xBF)
        return decodeUtf8 (s + 3, size - 3);
    // FE FF marks big-endian and FF FE little-endian UTF-16; the mark's two bytes are not part of
    // the text.
    if (size >= 2 && ((s[0] == 0xFE && s[1] == 0xFF) || (s[0] == 0xFF && s[1] == 0xFE)))
        return decodeUtf16 (s + 2, size - 2, s[0] == 0xFE);
    // Without a mark the bytes are taken as UTF-8, so UTF-16 without a mark is cut at its first
    // zero byte.
    return decodeUtf8 (s, size);
}

std::unique_ptr<juce::XmlElement> parse (std::string_view utf8)
{
    return Reader (utf8).readDocument();
}

std::optional<double> readNumber (std::string_view text)
{
    // Blanks here include vertical tab and form feed, a wider set than the Reader's isSpace.
    const auto isBlank = [] (char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
    while (! text.empty() && isBlank (text.front()))
        text.remove_prefix (1);
    while (! text.empty() && isBlank (text.back()))
        text.remove_suffix (1);

    // The grammar first, so that the conversion below sees nothing but a plain decimal number.
    std::size_t p = 0;
    const auto digitsFrom = [&text, &p] {
        const auto start = p;
        while (p < text.size() && text[p] >= '0' && text[p] <= '9')
            ++p;
        return p - start;
    };

    // An optional sign is followed by digits with at most one '.', and at least one digit is
    // needed in total: '.5' and '5.' pass, while '.' fails.
    if (p < text.size() && (text[p] == '+' || text[p] == '-'))
        ++p;
    std::size_t mantissaDigits = digitsFrom();
    if (p < text.size() && text[p] == '.')
    {
        ++p;
        mantissaDigits += digitsFrom();
    }
    if (mantissaDigits == 0)
        return {};

    if (p < text.size() && (text[p] == 'e' || text[p] == 'E'))
    {
        ++p;
        const bool negativeExponent = p < text.size() && text[p] == '-';
        if (p < text.size() && (text[p] == '+' || text[p] == '-'))
            ++p;
        const auto first = p;
        if (digitsFrom() == 0)
            return {};
        int exponent = 0;
        // Accumulation stops once the exponent passes 308, so a long exponent cannot overflow int.
        // A positive exponent above 308 fails here; a negative one goes on to from_chars.
        for (auto k = first; k < p && exponent <= 308; ++k)
            exponent = exponent * 10 + (text[k] - '0');
        if (! negativeExponent && exponent > 308)
            return {};
    }
    // Anything left over after the number, as in '1.5x' or '1e5.0', fails.
    if (p != text.size())
        return {};

    // A leading '+' is skipped because from_chars does not accept one.
    const char* first = text.data() + (text.front() == '+' ? 1 : 0);
    const char* last = text.data() + text.size();
    double x = 0.0;
    const auto [end, error] = std::from_chars (first, last, x);
    // Only finite values within float range pass: '1e39' parses as a double but exceeds FLT_MAX
    // and fails, while '-3.4e38' passes.
    if (error != std::errc() || end != last || ! std::isfinite (x) || std::abs (x) > (double) FLT_MAX)
        return {};
    return x;
}

} // namespace qv::StateDocumentReader
