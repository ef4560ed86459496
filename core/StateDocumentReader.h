#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

/** The one reader of parameter state documents: host blocks, preset files and factory texts all
    come through here, so all three accept exactly the same documents.

    The input is untrusted. The bytes are decoded with validation, then read as a strict subset of
    XML 1.0 that covers every document the framework writes: an optional XML declaration,
    comments, one root element with attributes, child elements and character data. Document type
    declarations are refused everywhere, and so are processing instructions inside the root;
    entity references are the five predefined ones and character references, and an unknown
    named reference is kept as text. Character data and CDATA sections are dropped: a state
    document holds elements only. Every step is linear in the input and bounded in depth. */
namespace qv::StateDocumentReader
{

/** The document is two levels deep; anything much deeper is not ours. */
inline constexpr int maxNestingDepth = 16;

/** A PARAM element carries two attributes; a few more leave room for later versions. */
inline constexpr int maxAttributes = 64;

/** Decodes document bytes to UTF-8 text. A UTF-8 byte-order mark is skipped; a UTF-16 one (either
    byte order) converts the rest. The text ends at the first NUL character, as a C string does.
    Nothing when the bytes are not valid in their encoding (overlong forms, surrogates, values
    above U+10FFFF, unpaired UTF-16 surrogates, an odd UTF-16 length). */
std::optional<std::string> decode (const void* bytes, std::size_t size);

/** Reads decoded text into an element tree. Null unless the text is one well-formed document of
    the subset above with no element nested deeper than maxNestingDepth, no element with more
    than maxAttributes attributes and no attribute given twice in one element. */
std::unique_ptr<juce::XmlElement> parse (std::string_view utf8);

/** The number a value text names, when a float parameter can hold it: blanks around it, an
    optional sign, decimal digits with an optional fraction and exponent, and nothing else, read
    to the nearest double. Nothing for "nan", "inf", hexadecimal, a magnitude beyond the float
    range, an underflow to zero from non-zero digits, or a written exponent above 308 (the
    framework's own reading of such text is infinite, whatever the digits before it). */
std::optional<double> readNumber (std::string_view text);

} // namespace qv::StateDocumentReader
