#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <system_error>

/** The parameter state document: one XML form for the host state, user preset files and the
    factory presets. The root is PARAMETERS (any case), one PARAM element per parameter with
    its id and its value in the parameter's own units.

    Host blocks, preset files and factory texts are all read from memory by one reader
    (StateDocumentReader), which validates the encoding and refuses document type declarations,
    processing instructions inside the root, duplicate attributes and absurd nesting, so no
    document can make the reader open a file, loop or recurse without bound. */
namespace qv::ParameterStateDocument
{

/** Documents larger than this (preset files, the text of a host block) are not read: over 70
    times a full state. */
inline constexpr std::int64_t maxFileBytes = 1024 * 1024;

/** Case-insensitive match of the root tag against the state type. */
bool hasStateRoot (const juce::XmlElement& element);

//==============================================================================
/** The file form: the XML header, an empty line, one element per line indented by two blanks,
    CR LF after every line including the last. */
juce::String toFileText (const juce::XmlElement& document);

/** Writes the file form to a new file of a short name of its own in the target's folder, then
    renames it over the target, so the target is replaced whole or not at all and any name the
    file system accepts for the target works. The system's error when the file could not be
    written; no temporary file is left behind then. */
std::error_code writeFile (const juce::XmlElement& document, const juce::File& file);

/** The one reader: decodes and parses document bytes (StateDocumentReader). Null when there are
    more than maxFileBytes of them, they are not valid in their encoding, or the text is not a
    document the reader accepts. Text content is dropped: a state document holds elements only. */
std::unique_ptr<juce::XmlElement> read (const void* bytes, std::size_t size);

/** read() of a string's UTF-8 form. */
std::unique_ptr<juce::XmlElement> parse (const juce::String& text);

/** Reads a preset file whole and parses it from memory. Null unless the path names a regular
    file of at most maxFileBytes bytes that read() accepts. */
std::unique_ptr<juce::XmlElement> readFile (const juce::File& file);

//==============================================================================
/** The document of a state tree, as the framework writes it (ValueTree::createXml), but with
    every number written by NumberText::serialised, so the bytes are the same whatever locale
    the host process runs in. */
std::unique_ptr<juce::XmlElement> fromStateTree (const juce::ValueTree& tree);

/** Builds the state tree of a document. Every value is read once, here, and the tree carries
    the number, never the text, so the framework applies exactly what was read. A PARAM naming a
    parameter whose value is missing or not a finite number gets the parameter's default, and a
    negative zero is read as 0. When several PARAM elements name one parameter, the last one wins
    and the earlier ones are left out, so what plays is what a later save writes. A value that leaves its parameter where it
    is (after clamping and snapping) is replaced by the parameter's current value, so the tree
    always holds what plays. Elements that name no parameter are kept as they are. */
juce::ValueTree toStateTree (const juce::XmlElement& document, const juce::AudioProcessorValueTreeState& state);

/** Replaces the parameter state with the document under the state's own lock, in one pass:
    every named parameter is set at most once (clamped and snapped, host notified), unknown
    elements are kept, parameters the document lacks keep their values. False, with nothing
    changed, when the root is not PARAMETERS. */
bool replaceState (juce::AudioProcessorValueTreeState& state, const juce::XmlElement& document);

//==============================================================================
/** The host-state block: "VC2!", the text length, the single-line document, a 0 byte. */
void writeHostState (const juce::XmlElement& document, juce::MemoryBlock& block);

/** Reads a host-state block. Null when the block is 8 bytes or less, has another magic, a
    length of 0 or with the top bit set, more than maxFileBytes of text, or text that read()
    refuses. A length beyond the data is cut to the data. */
std::unique_ptr<juce::XmlElement> readHostState (const void* data, int sizeInBytes);

} // namespace qv::ParameterStateDocument
