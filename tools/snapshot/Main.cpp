// snapshot: opens a built VST3's window as a host does and writes a PNG of every page at each
// requested size, read back from the X display (the plug-in draws into its own native window),
// and reports the process's resident memory before the window opens, after each size's pages and
// after it has closed. Run it through snapshot.sh, which provides a virtual display when there is
// none.

#include "XWindowPixels.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
void pump (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

/** Writes the window's pixels, as the X server shows them, to png. */
bool capture (juce::Component& window, const juce::File& png)
{
    int width = 0, height = 0;
    std::vector<std::uint32_t> argb;
    if (! xwindow::readPixels ((unsigned long) (juce::pointer_sized_int) window.getWindowHandle(), width, height, argb))
        return false;

    juce::Image image (juce::Image::RGB, width, height, false);
    {
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels.setPixelColour (x, y, juce::Colour (argb[(size_t) y * (size_t) width + (size_t) x]));
    }
    png.deleteFile();
    juce::FileOutputStream out (png);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}

/** Prints the process's resident memory (VmRSS) with what has happened so far. */
void reportResidentMemory (const juce::String& when)
{
    const auto status = juce::File ("/proc/self/status").loadFileAsString();
    const auto kB = status.fromFirstOccurrenceOf ("VmRSS:", false, false).trimStart().getLargeIntValue();
    std::cout << "resident memory " << juce::String ((double) kB / 1024.0, 1) << " MB " << when << std::endl;
}

int run (const juce::String& pluginPath, const juce::File& outDir, const juce::StringArray& sizes)
{
    juce::AudioPluginFormatManager formats;
    formats.addFormat (new juce::VST3PluginFormat());
    juce::OwnedArray<juce::PluginDescription> types;
    juce::VST3PluginFormat vst3;
    vst3.findAllTypesForFile (types, pluginPath);
    if (types.isEmpty())
    {
        std::cerr << "no plug-in in " << pluginPath << "\n";
        return 2;
    }
    juce::String error;
    auto plugin = formats.createPluginInstance (*types[0], 44100.0, 512, error);
    if (plugin == nullptr)
    {
        std::cerr << "cannot load: " << error << "\n";
        return 2;
    }
    plugin->prepareToPlay (44100.0, 512);
    reportResidentMemory ("before opening");

    juce::AudioProcessorParameter* page = nullptr;
    for (auto* p : plugin->getParameters())
        if (p->getName (100) == "Page Num")
            page = p;

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    if (editor == nullptr || page == nullptr)
    {
        std::cerr << "the plug-in has no window or no page parameter\n";
        return 2;
    }

    juce::Component window;
    window.setOpaque (true);
    window.addAndMakeVisible (*editor);
    window.addToDesktop (0);
    window.setVisible (true);

    outDir.createDirectory();
    int failures = 0;
    for (const auto& size : sizes)
    {
        const int w = size.upToFirstOccurrenceOf ("x", false, true).getIntValue();
        const int h = size.fromFirstOccurrenceOf ("x", false, true).getIntValue();
        editor->setSize (w, h);
        window.setBounds (40, 40, editor->getWidth(), editor->getHeight());
        for (int k = 1; k <= 8; ++k)
        {
            page->setValueNotifyingHost ((float) (k - 1) / 7.0f);
            pump (700);
            const auto file = outDir.getChildFile ("page" + juce::String (k) + "_" + juce::String (editor->getWidth())
                                                   + "x" + juce::String (editor->getHeight()) + ".png");
            if (capture (window, file))
            {
                std::cout << file.getFullPathName() << "\n";
            }
            else
            {
                std::cerr << "cannot read the window for " << file.getFullPathName() << "\n";
                ++failures;
            }
        }
        reportResidentMemory ("after pages 1-8 at " + size);
    }
    // The plug-in's embedded window goes first, while its host window still exists.
    plugin->editorBeingDeleted (editor.get());
    editor.reset();
    window.removeFromDesktop();
    pump (1000);
    reportResidentMemory ("after closing");
    plugin->releaseResources();
    return failures == 0 ? 0 : 3;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::cerr << "usage: snapshot PLUGIN.vst3 OUT_DIR [WIDTHxHEIGHT ...]   (default 800x600 1200x900)\n";
        return 1;
    }
    juce::StringArray sizes;
    for (int i = 3; i < argc; ++i)
        sizes.add (argv[i]);
    if (sizes.isEmpty())
        sizes.addArray ({ "800x600", "1200x900" });

    if (! xwindow::openDisplay())
    {
        std::cerr << "no X display\n";
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI juce;
    return run (argv[1], juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]), sizes);
}
