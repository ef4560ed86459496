#include "ParameterStateDocument.h"

#include "NumberText.h"
#include "StateDocumentReader.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace qv::ParameterStateDocument
{

namespace
{

namespace reader = StateDocumentReader;

const juce::Identifier idProperty { "id" };
const juce::Identifier valueProperty { "value" };

constexpr juce::uint32 hostStateMagic = 0x21324356; // "VC2!" little-endian

/** The text of an attribute, matched by its exact name as the state tree's properties are. */
std::optional<juce::String> attributeText (const juce::XmlElement& element, const juce::Identifier& name)
{
    for (int i = 0; i < element.getNumAttributes(); ++i)
        if (element.getAttributeName (i) == name.toString())
            return element.getAttributeValue (i);
    return {};
}

/** The element as a tree: attributes become text properties, as read (no base64 decoding of any
    name), child elements become children. */
juce::ValueTree treeOf (const juce::XmlElement& element)
{
    juce::ValueTree tree (element.getTagName());
    for (int i = 0; i < element.getNumAttributes(); ++i)
        tree.setProperty (element.getAttributeName (i), element.getAttributeValue (i), nullptr);
    for (auto* child : element.getChildIterator())
        if (! child->isTextElement())
            tree.appendChild (treeOf (*child), nullptr);
    return tree;
}

/** The number a PARAM hands the framework for its parameter. */
float valueToApply (const juce::RangedAudioParameter& param, float current, const std::optional<juce::String>& text)
{
    std::optional<double> number;
    if (text.has_value())
        number = reader::readNumber (std::string_view (text->toRawUTF8(), text->getNumBytesAsUTF8()));
    float target = number.has_value() ? (float) *number : param.convertFrom0to1 (param.getDefaultValue());
    // A negative zero equals the 0 the parameter then holds, so the framework would keep its sign
    // in the tree until the next load: the first save would write "-0.0" and later ones "0.0".
    if (target == 0.0f)
        target = 0.0f;

    // What the parameter holds once the framework has set it: set through the 0..1 scale, then
    // read back through it. When that is where it already is, the current value goes into the
    // tree, so the tree never keeps a number that differs from what plays.
    const float held = param.convertFrom0to1 (
        param.convertTo0to1 (param.convertFrom0to1 (param.convertTo0to1 (target))));
    return held == current ? current : target;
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

std::error_code writeFile (const juce::XmlElement& document, const juce::File& file)
{
    const auto lastError = [] { return std::error_code (errno, std::generic_category()); };
    const auto bytes = toFileText (document).toStdString();
    const auto folder = file.getParentDirectory().getFullPathName().toStdString();

    // The framework's temporary file adds "_temp" and up to eight hex digits to the target's
    // name, which fails for names the file system accepts. Created exclusively, never over a file.
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt)
    {
        temporary = folder + "/.qv2p-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()).toStdString();
        fd = ::open (temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return lastError();
    }
    if (fd < 0)
        return lastError();

    std::error_code error;
    for (std::size_t written = 0; written < bytes.size() && ! error;)
    {
        const auto n = ::write (fd, bytes.data() + written, bytes.size() - written);
        if (n > 0)
            written += (std::size_t) n;
        else if (n == 0)
            error = std::make_error_code (std::errc::io_error);
        else if (errno != EINTR)
            error = lastError();
    }
    if (! error && ::fsync (fd) != 0)
        error = lastError();
    if (::close (fd) != 0 && ! error)
        error = lastError();
    if (! error && std::rename (temporary.c_str(), file.getFullPathName().toRawUTF8()) != 0)
        error = lastError();

    if (error)
        ::unlink (temporary.c_str());
    return error;
}

std::unique_ptr<juce::XmlElement> read (const void* bytes, std::size_t size)
{
    if (size > (std::size_t) maxFileBytes)
        return {};
    const auto text = reader::decode (bytes, size);
    if (! text.has_value())
        return {};
    return reader::parse (*text);
}

std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
{
    return read (text.toRawUTF8(), text.getNumBytesAsUTF8());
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

    return read (bytes.getData(), bytes.getSize());
}

//==============================================================================
std::unique_ptr<juce::XmlElement> fromStateTree (const juce::ValueTree& tree)
{
    auto element = std::make_unique<juce::XmlElement> (tree.getType());
    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const auto name = tree.getPropertyName (i);
        const auto& value = tree.getProperty (name);
        // The framework's own number text follows the C++ global locale ("0,5" under de_DE).
        element->setAttribute (name, value.isDouble() ? NumberText::serialised ((double) value) : value.toString());
    }
    for (const auto& child : tree)
        element->addChildElement (fromStateTree (child).release());
    return element;
}

juce::ValueTree toStateTree (const juce::XmlElement& document, const juce::AudioProcessorValueTreeState& state)
{
    const auto parameterNamedBy = [&state] (const juce::XmlElement& element) -> juce::RangedAudioParameter* {
        const auto id = attributeText (element, idProperty);
        return id.has_value() ? state.getParameter (*id) : nullptr;
    };

    // The last element naming each parameter is the one that counts.
    std::map<juce::RangedAudioParameter*, const juce::XmlElement*> last;
    for (auto* child : document.getChildIterator())
        if (auto* param = parameterNamedBy (*child))
            last[param] = child;

    juce::ValueTree tree (document.getTagName());
    for (int i = 0; i < document.getNumAttributes(); ++i)
        tree.setProperty (document.getAttributeName (i), document.getAttributeValue (i), nullptr);

    for (auto* child : document.getChildIterator())
    {
        auto* param = parameterNamedBy (*child);
        if (param != nullptr && last[param] != child)
            continue;

        auto node = treeOf (*child);
        if (param != nullptr)
        {
            const float current = state.getRawParameterValue (param->getParameterID())->load();
            node.setProperty (valueProperty, (double) valueToApply (*param, current, attributeText (*child, valueProperty)),
                              nullptr);
        }
        tree.appendChild (node, nullptr);
    }

    // The framework appends a bare PARAM for every parameter the document lacks, and that bare
    // child resets its parameter to the default. Appending it here with the current value keeps
    // the parameter as it is, which older documents without newer parameters rely on.
    for (auto* p : state.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            if (last.count (ranged) == 0)
                if (auto* current = state.getRawParameterValue (ranged->getParameterID()))
                    tree.appendChild (juce::ValueTree ("PARAM", { { idProperty, ranged->getParameterID() },
                                                                  { valueProperty, (double) current->load() } }),
                                      nullptr);

    return tree;
}

bool replaceState (juce::AudioProcessorValueTreeState& state, const juce::XmlElement& document)
{
    if (! hasStateRoot (document))
        return false;

    state.replaceState (toStateTree (document, state));
    return true;
}

//==============================================================================
void writeHostState (const juce::XmlElement& document, juce::MemoryBlock& block)
{
    juce::AudioProcessor::copyXmlToBinary (document, block);
}

std::unique_ptr<juce::XmlElement> readHostState (const void* data, int sizeInBytes)
{
    // The framework's block, read as the framework reads it, but decoded and parsed by read().
    if (data == nullptr || sizeInBytes <= 8)
        return {};
    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != hostStateMagic)
        return {};
    const auto length = (int) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (length <= 0)
        return {};

    return read (bytes + 8, (std::size_t) std::min (length, sizeInBytes - 8));
}

} // namespace qv::ParameterStateDocument
