#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <memory>

/** The parameter state document: one XML form for the host state, user preset files and the
    factory presets. The root is PARAMETERS (any case), one PARAM element per parameter with
    its id and its value in the parameter's own units.

    Every document is read from memory through parse(), which refuses DTDs (and so entity
    declarations and external entities) and absurd nesting before the XML parser sees the
    text, so no document can make the parser open a file or recurse without bound. */
namespace qv::ParameterStateDocument
{

/** Preset files larger than this are not read. */
inline constexpr std::int64_t maxFileBytes = 1024 * 1024;

/** The document is two levels deep; anything much deeper is not ours. */
inline constexpr int maxNestingDepth = 16;

/** Case-insensitive match of the root tag against the state type. */
bool hasStateRoot (const juce::XmlElement& element);

//==============================================================================
/** The file form: the XML header, an empty line, one element per line indented by two blanks,
    CR LF after every line including the last. */
juce::String toFileText (const juce::XmlElement& document);

/** Writes the file form through a temporary file that then replaces the target whole.
    False when the file could not be written. */
bool writeFile (const juce::XmlElement& document, const juce::File& file);

/** Parses a document held in memory. Null when the text does not parse, declares a DTD or an
    entity, or nests deeper than maxNestingDepth. Text content is dropped: a state document
    holds elements only. */
std::unique_ptr<juce::XmlElement> parse (const juce::String& text);

/** Reads a preset file whole and parses it from memory. Null unless the path names a regular
    file of at most maxFileBytes bytes that parses. */
std::unique_ptr<juce::XmlElement> readFile (const juce::File& file);

//==============================================================================
/** Builds the state tree of a document. A PARAM naming a parameter whose value is not a finite
    number loses its value, so the parameter takes its default as if no value had been given. */
juce::ValueTree toStateTree (const juce::XmlElement& document, const juce::AudioProcessorValueTreeState& state);

/** Replaces the parameter state with the document under the state's own lock: every named
    parameter is set (clamped and snapped, host notified), unknown elements are kept, parameters
    the document lacks keep their values. False, with nothing changed, when the root is not
    PARAMETERS. */
bool replaceState (juce::AudioProcessorValueTreeState& state, const juce::XmlElement& document);

//==============================================================================
/** The host-state block: "VC2!", the text length, the single-line document, a 0 byte. */
void writeHostState (const juce::XmlElement& document, juce::MemoryBlock& block);

/** Reads a host-state block. Null when the block is 8 bytes or less, has another magic, a
    length of 0 or with the top bit set, or text that does not parse. A length beyond the data
    is cut to the data. */
std::unique_ptr<juce::XmlElement> readHostState (const void* data, int sizeInBytes);

} // namespace qv::ParameterStateDocument
