#include "PresetManager.h"

#include "FactoryPresetBank.h"
#include "FileInFolder.h"
#include "../params/ParameterIds.h"
#include "ParameterStateDocument.h"
#include "PluginProcessor.h"

#include <cstring>
#include <filesystem>
#include <system_error>

namespace doc = qv::ParameterStateDocument;

std::unique_ptr<PresetManager> createPresetManager (HLQuaverraAudioProcessor& processor)
{
    return std::make_unique<PresetManager> (processor);
}

PresetManager::PresetManager (HLQuaverraAudioProcessor& processorToUse) : processor (processorToUse)
{
    initialiseFactoryPresets();

    presetFolder = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile (presetFolderName);
    if (! presetFolder.exists())
        presetFolder.createDirectory();
}

void PresetManager::initialiseFactoryPresets()
{
    for (int i = 0; i < qv::FactoryPresetBank::count(); ++i)
        factoryPresets.push_back ({ juce::String::fromUTF8 (qv::FactoryPresetBank::name (i)),
                                    qv::FactoryPresetBank::text (i),
                                    (juce::int64) qv::FactoryPresetBank::size (i) });
}

//==============================================================================
void PresetManager::applyPresetXml (std::unique_ptr<juce::XmlElement> element)
{
    if (element != nullptr)
        processor.loadStateDocument (*element, HLQuaverraAudioProcessor::EnginePush::onChange);
}

void PresetManager::setPresetIndexParameter (int index)
{
    auto* param = processor.apvts.getParameter (qv::ParamID::currentPresetIndex);
    param->setValueNotifyingHost (param->convertTo0to1 ((float) index));
}

void PresetManager::rememberPresetFolder (const juce::File& file)
{
    presetFolder = file.getParentDirectory();
}

void PresetManager::loadFactoryPreset (int index)
{
    if (index < 0 || index >= (int) factoryPresets.size())
        return;

    const auto& preset = factoryPresets[(size_t) index];
    if (preset.xmlData == nullptr)
        return;

    auto element = doc::read (preset.xmlData, (std::size_t) preset.xmlSize);
    if (element == nullptr || ! doc::hasStateRoot (*element))
        return;

    applyPresetXml (std::move (element));
    currentPresetName = preset.name;
    currentIndex = index;
    // A value the text carries for this parameter was just applied; the list position wins.
    setPresetIndexParameter (index);
}

void PresetManager::loadNextPreset()
{
    const int count = (int) factoryPresets.size();
    if (currentIndex == -1)
    {
        if (count > 0)
            loadFactoryPreset (0);
    }
    else if (currentIndex < count - 1)
        loadFactoryPreset (currentIndex + 1);
    else
        resetToDefaultPreset();
}

void PresetManager::loadPreviousPreset()
{
    if (currentIndex < 1)
        resetToDefaultPreset();
    else
        loadFactoryPreset (currentIndex - 1);
}

void PresetManager::resetToDefaultPreset()
{
    // Replacing the state with a copy of itself changes no value and pushes nothing.
    processor.apvts.replaceState (processor.apvts.copyState());
    currentPresetName = "Default";
    currentIndex = -1;
}

//==============================================================================
namespace
{
/** The document of a user preset file, or why there is none. Read whole and size-limited, then
    decoded and parsed from memory by the same reader as a host block: a preset file is
    untrusted data. */
std::unique_ptr<juce::XmlElement> readUserPreset (const juce::File& file, PresetManager::LoadResult& result)
{
    using LoadResult = PresetManager::LoadResult;
    if (file == juce::File() || ! file.hasFileExtension (PresetManager::presetExtension))
    {
        result = file == juce::File() ? LoadResult::unreadable : LoadResult::notAPreset;
        return {};
    }

    auto element = doc::readFile (file);
    if (element != nullptr && doc::hasStateRoot (*element))
    {
        result = LoadResult::loaded;
        return element;
    }

    // Only now, to say why: a regular file that opens was read and is no preset.
    std::error_code error;
    const bool regular = std::filesystem::is_regular_file (file.getFullPathName().toStdString(), error) && ! error;
    result = regular && juce::FileInputStream (file).openedOk() ? LoadResult::notAPreset : LoadResult::unreadable;
    return {};
}
} // namespace

PresetManager::LoadResult PresetManager::loadPresetFile (const juce::File& file)
{
    LoadResult result;
    auto element = readUserPreset (file, result);
    if (element == nullptr)
        return result;

    applyPresetXml (std::move (element));
    currentPresetName = file.getFileNameWithoutExtension();
    currentIndex = -1;
    rememberPresetFolder (file);
    setPresetIndexParameter (-1);
    return LoadResult::loaded;
}

bool PresetManager::isUserPresetFile (const juce::File& file)
{
    LoadResult result;
    readUserPreset (file, result);
    return result == LoadResult::loaded;
}

juce::File PresetManager::saveTargetFor (const juce::File& chosen)
{
    if (chosen.hasFileExtension (presetExtension))
        return chosen;
    // Joined as text: the framework's sibling call reads a name starting with "~" as a home
    // folder, so for "~Pad" it looked up a user named "Pad.qv2p".
    return qv::fileInFolder (chosen.getParentDirectory(), chosen.getFileName() + presetExtension);
}

PresetManager::SaveResult PresetManager::checkSaveChoice (const juce::File& chosen)
{
    // An answer of blanks comes back as the folder itself; ".qv2p" added to it would write a
    // file beside the folder and name the preset after it.
    const auto name = saveTargetFor (chosen).getFileName().dropLastCharacters ((int) std::strlen (presetExtension));
    if (chosen == juce::File() || chosen.isDirectory() || name.trim().isEmpty())
        return SaveResult::noName;
    return SaveResult::saved;
}

PresetManager::SaveResult PresetManager::savePresetFile (const juce::File& chosen)
{
    if (const auto refusal = checkSaveChoice (chosen); refusal != SaveResult::saved)
        return refusal;

    const auto target = saveTargetFor (chosen);
    if (target.isDirectory())
        return SaveResult::nameIsAFolder;

    const auto xml = doc::fromStateTree (processor.apvts.copyState());
    if (const auto error = doc::writeFile (*xml, target))
    {
        if (error == std::errc::filename_too_long)
            return SaveResult::nameTooLong;
        if (error == std::errc::no_such_file_or_directory)
            return SaveResult::noFolder;
        if (error == std::errc::is_a_directory)
            return SaveResult::nameIsAFolder;
        return SaveResult::notWritable;
    }

    currentPresetName = target.getFileNameWithoutExtension();
    currentIndex = -1;
    rememberPresetFolder (target);
    return SaveResult::saved;
}

//==============================================================================
juce::StringArray PresetManager::getFactoryPresetNames() const
{
    juce::StringArray names;
    for (const auto& preset : factoryPresets)
        names.add (preset.name);
    return names;
}

juce::ValueTree PresetManager::copyParameterState()
{
    return processor.apvts.copyState();
}

//==============================================================================
void PresetManager::resetAllParameters()
{
    for (auto* param : processor.getParameters())
        param->setValueNotifyingHost (param->getDefaultValue());
}
