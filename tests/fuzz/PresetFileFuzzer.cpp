// Feeds any bytes to the preset manager as a user preset file. After every input: it returned,
// every parameter is finite and in range, and saving, loading the saved file and saving again
// gives the same bytes.

#include "FuzzRig.h"

#include "core/PresetManager.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{

/** The rig with a preset manager whose documents folder lies in a temporary home. */
struct PresetRig : qvfuzz::Rig
{
    PresetRig()
    {
        qvfuzz::require (home.createDirectory(), "no temporary home");
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        manager = createPresetManager (processor);
    }

    ~PresetRig()
    {
        manager.reset();
        home.deleteRecursively();
    }

    juce::MemoryBlock saveAndRead()
    {
        manager->savePresetFile (saved);
        juce::MemoryBlock bytes;
        qvfuzz::require (saved.loadFileAsData (bytes), "the saved preset cannot be read");
        return bytes;
    }

    const juce::File home = juce::File::createTempFile ("qvfuzzhome");
    const juce::File input = home.getChildFile ("Input.qv2p");
    const juce::File saved = home.getChildFile ("Saved.qv2p");
    std::unique_ptr<PresetManager> manager;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static PresetRig rig;

    qvfuzz::require (rig.input.replaceWithData (data, size) || size == 0, "the input cannot be written");
    rig.manager->loadPresetFile (rig.input);
    rig.requireParametersInRange();

    const auto first = rig.saveAndRead();
    rig.manager->loadPresetFile (rig.saved);
    rig.requireParametersInRange();
    qvfuzz::require (rig.saveAndRead() == first, "save, load, save gave other bytes");
    rig.reset();
    return 0;
}
