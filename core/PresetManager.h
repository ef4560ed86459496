#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

class HLQuaverraAudioProcessor;

/** One factory preset: its display name and its document in the module's constant data. */
struct FactoryPreset
{
    juce::String name;
    const char* xmlData = nullptr; // not owned; one 0 byte follows the text
    juce::int64 xmlSize = 0;       // without that 0 byte
};

/** Loads factory presets and user preset files into the parameter state, saves user preset
    files, and remembers which preset is current. Owned by the window; message thread only.

    A failure changes nothing. Loading and saving a user file say how they ended, so the window
    can tell the musician why nothing happened. */
class PresetManager
{
public:
    explicit PresetManager (HLQuaverraAudioProcessor& processorToUse);

    enum class LoadResult
    {
        loaded,
        unreadable, // missing, a folder, or not readable
        notAPreset  // another extension, too large, not a document, or another root element
    };

    enum class SaveResult
    {
        saved,
        noName,        // the answer names a folder, or a name of blanks only
        nameIsAFolder, // a folder already has the file's name
        nameTooLong,   // longer than the file system allows
        noFolder,      // the folder does not exist
        notWritable    // anything else that stops the write
    };

    void loadFactoryPreset (int index);
    void loadNextPreset();
    void loadPreviousPreset();
    /** Names the current settings "Default" without changing any of them. */
    void resetToDefaultPreset();

    LoadResult loadPresetFile (const juce::File& file);

    /** Writes to saveTargetFor (chosen), replacing an existing file whole (the window asks
        first), or nothing at all: a failed write leaves no partial or temporary file. */
    SaveResult savePresetFile (const juce::File& chosen);

    /** The file that savePresetFile (chosen) writes: chosen itself when its name ends in ".qv2p"
        (any case), otherwise chosen with ".qv2p" appended, so a dot inside a name is kept
        ("Kick v1.2" is written as "Kick v1.2.qv2p", never over "Kick v1.qv2p"). */
    static juce::File saveTargetFor (const juce::File& chosen);

    /** noName when chosen cannot name a preset (an existing folder, such as the folder itself
        that an answer of blanks comes back as, or a name of blanks), otherwise saved. */
    static SaveResult checkSaveChoice (const juce::File& chosen);

    /** True for a file that loadPresetFile would load: an existing regular file with the
        extension ".qv2p" (any case) whose document, read the same hardened way, has the root
        PARAMETERS. Changes nothing. */
    static bool isUserPresetFile (const juce::File& file);

    /** Sets every parameter, in creation order, to its default with host notification and no
        change gesture. The current name and index stay as they are. */
    void resetAllParameters();

    juce::StringArray getFactoryPresetNames() const;
    juce::String getCurrentPresetName() const { return currentPresetName; }
    void setCurrentPresetName (const juce::String& name) { currentPresetName = name; }
    int getCurrentIndex() const noexcept { return currentIndex; }
    juce::File getPresetFolder() const { return presetFolder; }
    juce::ValueTree copyParameterState();

    static constexpr const char* presetExtension = ".qv2p";
    static constexpr const char* presetFolderName = "HLQuaverra Presets";

    HLQuaverraAudioProcessor& processor;
    juce::String currentPresetName { "Default" };
    int currentIndex = -1;
    juce::File presetFolder;
    std::vector<FactoryPreset> factoryPresets;

private:
    void applyPresetXml (std::unique_ptr<juce::XmlElement> element);
    void rememberPresetFolder (const juce::File& file);
    void initialiseFactoryPresets();
    void setPresetIndexParameter (int index);

    JUCE_DECLARE_NON_COPYABLE (PresetManager)
};

std::unique_ptr<PresetManager> createPresetManager (HLQuaverraAudioProcessor& processor);
