// snapshot: opens a built VST3's window as a host does and writes a PNG of every page at each
// requested size, read back from the X display (the plug-in draws into its own native window).
// Run it through snapshot.sh, which provides a virtual display when there is none.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <dlfcn.h>
#include <iostream>

namespace
{
/** A bare virtual display has no window manager, so the window-manager atoms that JUCE only
    looks up do not exist, and it then sets a property named by atom 0: an X error that ends the
    process. Creating them first (on a connection kept open, so the server does not reset) avoids
    that. Returns false when there is no X library or display. */
bool createWindowManagerAtoms()
{
    auto* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
    if (x11 == nullptr)
        return false;
    using OpenDisplay = void* (*) (const char*);
    using InternAtom = unsigned long (*) (void*, const char*, int);
    auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
    auto internAtom = reinterpret_cast<InternAtom> (dlsym (x11, "XInternAtom"));
    void* display = openDisplay != nullptr ? openDisplay (nullptr) : nullptr;
    if (display == nullptr || internAtom == nullptr)
        return false;
    for (auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                        "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                        "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_ALLOWED_ACTIONS", "_MOTIF_WM_HINTS" })
        internAtom (display, name, 0);
    return true; // the connection stays open until the process ends
}

void pump (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

bool capture (juce::Component& window, const juce::File& png)
{
    const auto id = juce::String ((juce::int64) (juce::pointer_sized_int) window.getWindowHandle());
    juce::ChildProcess xwd;
    const auto pipeline = "xwd -silent -id " + id + " | convert xwd:- png:" + png.getFullPathName().quoted ('\'');
    if (! xwd.start (juce::StringArray { "sh", "-c", pipeline }, 0))
        return false;
    xwd.waitForProcessToFinish (20000);
    return xwd.getExitCode() == 0 && png.existsAsFile();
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
                std::cout << file.getFullPathName() << "\n";
            else
                ++failures;
        }
    }
    // The plug-in's embedded window goes first, while its host window still exists.
    plugin->editorBeingDeleted (editor.get());
    editor.reset();
    window.removeFromDesktop();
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

    if (! createWindowManagerAtoms())
    {
        std::cerr << "no X display\n";
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI juce;
    return run (argv[1], juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]), sizes);
}
