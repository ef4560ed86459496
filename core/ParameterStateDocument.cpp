#include "ParameterStateDocument.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace qv::ParameterStateDocument
{

namespace
{

const juce::Identifier idProperty { "id" };
const juce::Identifier valueProperty { "value" };

constexpr juce::uint32 hostStateMagic = 0x21324356; // "VC2!" little-endian

/** Walks the markup without parsing it: refuses declarations ("<!DOCTYPE", "<!ENTITY", ...),
    unterminated constructs and nesting deeper than maxNestingDepth. Comments, CDATA sections
    and processing instructions are skipped. */
bool isPlainMarkup (std::string_view s)
{
    int depth = 0;
    size_t i = 0;

    const auto skipPast = [&s, &i] (std::string_view terminator, size_t from) {
        const auto end = s.find (terminator, from);
        if (end == std::string_view::npos)
            return false;
        i = end + terminator.size();
        return true;
    };

    while ((i = s.find ('<', i)) != std::string_view::npos)
    {
        const auto rest = s.substr (i);

        if (rest.starts_with ("<!--"))
        {
            if (! skipPast ("-->", i + 4))
                return false;
            continue;
        }
        if (rest.starts_with ("<![CDATA["))
        {
            if (! skipPast ("]]>", i + 9))
                return false;
            continue;
        }
        if (rest.starts_with ("<!"))
            return false;
        if (rest.starts_with ("<?"))
        {
            if (! skipPast ("?>", i + 2))
                return false;
            continue;
        }

        // A tag: find its closing '>' outside quoted attribute values.
        size_t j = i + 1;
        char quote = 0;
        for (; j < s.size(); ++j)
        {
            const char c = s[j];
            if (quote != 0)
            {
                if (c == quote)
                    quote = 0;
            }
            else if (c == '"' || c == '\'')
                quote = c;
            else if (c == '>')
                break;
        }
        if (j >= s.size())
            return false;

        if (s[i + 1] == '/')
            --depth;
        else if (s[j - 1] != '/' && ++depth > maxNestingDepth)
            return false;

        i = j + 1;
    }

    return true;
}

void removeTextElements (juce::XmlElement& element)
{
    element.deleteAllTextElements();
    for (auto* child : element.getChildIterator())
        removeTextElements (*child);
}

bool isFiniteFloat (double x) noexcept
{
    return std::isfinite (x) && std::abs (x) <= (double) FLT_MAX;
}

/** True when the value is a number that a float parameter can hold: the whole text (blanks
    aside) must read as a decimal number, and "nan", "inf" or 1e999 do not count. */
bool isFiniteNumber (const juce::var& value)
{
    if (value.isString())
    {
        const auto text = value.toString().trim().toStdString();
        const char* first = text.data();
        const char* last = text.data() + text.size();
        if (first != last && *first == '+')
            ++first;
        double x = 0.0;
        const auto [end, error] = std::from_chars (first, last, x);
        return first != last && error == std::errc() && end == last && isFiniteFloat (x);
    }

    if (value.isDouble() || value.isInt() || value.isInt64() || value.isBool())
        return isFiniteFloat ((double) value);

    return false;
}

} // namespace

bool hasStateRoot (const juce::XmlElement& element)
{
    return element.getTagName().equalsIgnoreCase ("PARAMETERS");
}

//==============================================================================
juce::String toFileText (const juce::XmlElement& document)
{
    return document.toString (juce::XmlElement::TextFormat());
}

bool writeFile (const juce::XmlElement& document, const juce::File& file)
{
    return document.writeTo (file, juce::XmlElement::TextFormat());
}

std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
{
    if (! isPlainMarkup (text.toStdString()))
        return {};

    // No input source: the parser has no way to reach anything but this text.
    juce::XmlDocument document (text);
    auto element = document.getDocumentElement();
    if (element == nullptr)
        return {};

    removeTextElements (*element);
    return element;
}

std::unique_ptr<juce::XmlElement> readFile (const juce::File& file)
{
    // Only regular files: a device or a pipe behind a preset's name could block or never end.
    std::error_code error;
    const std::filesystem::path path (file.getFullPathName().toStdString());
    if (! std::filesystem::is_regular_file (path, error) || error)
        return {};
    const auto size = std::filesystem::file_size (path, error);
    if (error || size > (std::uintmax_t) maxFileBytes)
        return {};

    juce::FileInputStream in (file);
    if (in.failedToOpen())
        return {};

    // Bounded read: the file may have grown since its size was taken.
    juce::MemoryBlock bytes;
    in.readIntoMemoryBlock (bytes, (juce::int64) maxFileBytes + 1);
    if ((std::int64_t) bytes.getSize() > maxFileBytes)
        return {};

    return parse (juce::String::createStringFromData (bytes.getData(), (int) bytes.getSize()));
}

//==============================================================================
juce::ValueTree toStateTree (const juce::XmlElement& document, const juce::AudioProcessorValueTreeState& state)
{
    auto tree = juce::ValueTree::fromXml (document);

    for (auto child : tree)
        if (child.hasProperty (valueProperty) && state.getParameter (child[idProperty].toString()) != nullptr
            && ! isFiniteNumber (child[valueProperty]))
            child.removeProperty (valueProperty, nullptr);

    return tree;
}

bool replaceState (juce::AudioProcessorValueTreeState& state, const juce::XmlElement& document)
{
    if (! hasStateRoot (document))
        return false;

    auto tree = toStateTree (document, state);
    if (! tree.isValid())
        return false;

    // The framework appends a bare PARAM for every parameter the document lacks, and that bare
    // child resets its parameter to the default. Appending it here with the current value keeps
    // the parameter as it is, which older documents without newer parameters rely on.
    juce::StringArray named;
    for (const auto& child : tree)
        named.add (child[idProperty].toString());
    for (auto* p : state.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            if (! named.contains (ranged->getParameterID()))
                if (auto* current = state.getRawParameterValue (ranged->getParameterID()))
                    tree.appendChild (juce::ValueTree ("PARAM", { { idProperty, ranged->getParameterID() },
                                                                  { valueProperty, (double) current->load() } }),
                                      nullptr);

    state.replaceState (tree);
    return true;
}

//==============================================================================
void writeHostState (const juce::XmlElement& document, juce::MemoryBlock& block)
{
    juce::AudioProcessor::copyXmlToBinary (document, block);
}

std::unique_ptr<juce::XmlElement> readHostState (const void* data, int sizeInBytes)
{
    // The framework's block, read as the framework reads it, but parsed through parse().
    if (data == nullptr || sizeInBytes <= 8)
        return {};
    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != hostStateMagic)
        return {};
    const auto length = (int) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (length <= 0)
        return {};

    return parse (juce::String::fromUTF8 (bytes + 8, std::min (length, sizeInBytes - 8)));
}

} // namespace qv::ParameterStateDocument
