#include "PresetManager.h"

#include "FactoryPresetBank.h"
#include "../params/ParameterIds.h"
#include "ParameterStateDocument.h"
#include "PluginProcessor.h"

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
void PresetManager::loadPresetFile (const juce::File& file)
{
    if (! file.hasFileExtension (presetExtension))
        return;

    // Read whole and size-limited, then decoded and parsed from memory by the same reader as a
    // host block: a preset file is untrusted data.
    auto element = doc::readFile (file);
    if (element == nullptr || ! doc::hasStateRoot (*element))
        return;

    applyPresetXml (std::move (element));
    currentPresetName = file.getFileNameWithoutExtension();
    currentIndex = -1;
    rememberPresetFolder (file);
    setPresetIndexParameter (-1);
}

juce::File PresetManager::saveTargetFor (const juce::File& chosen)
{
    return chosen.hasFileExtension (presetExtension) ? chosen : chosen.getSiblingFile (chosen.getFileName() + presetExtension);
}

void PresetManager::savePresetFile (const juce::File& file)
{
    const auto xml = doc::fromStateTree (processor.apvts.copyState());

    const auto target = saveTargetFor (file);
    if (! doc::writeFile (*xml, target))
        return;

    currentPresetName = target.getFileNameWithoutExtension();
    currentIndex = -1;
    rememberPresetFolder (target);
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
bool PresetManager::isUserPresetFile (const juce::File& file)
{
    if (file == juce::File() || ! file.existsAsFile() || ! file.hasFileExtension (presetExtension))
        return false;

    const auto element = doc::readFile (file);
    return element != nullptr && doc::hasStateRoot (*element);
}

void PresetManager::resetAllParameters()
{
    for (auto* param : processor.getParameters())
        param->setValueNotifyingHost (param->getDefaultValue());
}
