// The window as a host drives it: the first paint after opening, a steady repaint, page turns to
// a seen and to a new page, one step of a host resize drag and the message thread's work until
// the window is sharp again once the size has settled, each at 800 x 600 and 1600 x 1200 and at
// desktop scale factors 1 and 2; and the resident memory of a window's whole life (run that one
// alone: --benchmark_filter=Editor/Memory).
#include "core/PluginProcessor.h"
#include "params/ParameterIds.h"
#include "ui/PictureCache.h"
#include "ui/PluginEditor.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>

namespace
{

/** A processor with its window closed, as a host holds it between openings. */
struct Host
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    HLQuaverraAudioProcessor processor;
    std::unique_ptr<HLQuaverraAudioProcessorEditor> editor;

    void open (int width, int height)
    {
        editor.reset (dynamic_cast<HLQuaverraAudioProcessorEditor*> (processor.createEditor()));
        editor->setSize (width, height);
        editor->setVisible (true);
    }

    void close()
    {
        editor.reset();
        // A host's next look at the cache comes seconds later; a run must not find the last one's pictures.
        juce::ImageCache::releaseUnusedImages();
    }

    void click (const char* id)
    {
        if (auto* b = dynamic_cast<juce::Button*> (editor->findChildWithID (id)); b != nullptr && b->onClick)
            b->onClick();
    }

    void setPage (int page)
    {
        auto* p = processor.apvts.getParameter (qv::ParamID::pageNum);
        p->setValueNotifyingHost (p->convertTo0to1 ((float) page));
    }

    template <typename T>
    T* childOfType()
    {
        for (auto* c : editor->getChildren())
            if (auto* t = dynamic_cast<T*> (c))
                return t;
        return nullptr;
    }

    static void pump (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }
};

/** A canvas at a desktop scale factor with room for a window a little larger than asked for
    (a resize drag): the paint a host's repaint runs. */
struct Canvas
{
    float scale;
    juce::Image image;

    Canvas (int width, int height, float s)
        : scale (s),
          image (juce::Image::ARGB, juce::roundToInt ((float) (width + 64) * s),
                 juce::roundToInt ((float) (height + 64) * s), true)
    {
    }

    void paint (juce::Component& c)
    {
        juce::Graphics g (image);
        g.reduceClipRegion (0, 0, juce::roundToInt ((float) c.getWidth() * scale),
                            juce::roundToInt ((float) c.getHeight() * scale));
        g.addTransform (juce::AffineTransform::scale (scale));
        c.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (c.getWidth() / 2, c.getHeight() / 2));
    }
};

int width (const benchmark::State& s) { return (int) s.range (0); }
int height (const benchmark::State& s) { return (int) s.range (1); }
float scaleOf (const benchmark::State& s) { return (float) s.range (2) / 100.0f; }

benchmark::internal::Benchmark* sizeArgs (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({ "w", "h", "scale%" });
    for (int s : { 100, 200 })
        for (auto [w, h] : { std::pair { 800, 600 }, { 1600, 1200 } })
            b->Args ({ w, h, s });
    return b->Unit (benchmark::kMillisecond);
}

void sizes (benchmark::internal::Benchmark* b) { sizeArgs (b)->UseRealTime(); }
void sizesTimedByHand (benchmark::internal::Benchmark* b) { sizeArgs (b)->UseManualTime(); }

// Opening the window and its first paint, with nothing decoded before.
void BM_EditorFirstPaint (benchmark::State& state)
{
    Host host;
    Canvas canvas (width (state), height (state), scaleOf (state));
    for (auto _ : state)
    {
        host.open (width (state), height (state));
        canvas.paint (*host.editor);
        state.PauseTiming();
        host.close();
        state.ResumeTiming();
    }
}
BENCHMARK (BM_EditorFirstPaint)->Name ("Editor/FirstPaint")->Apply (sizes);

// A repaint with nothing changed, as the window's timer asks for sixty times a second.
void BM_EditorSteadyPaint (benchmark::State& state)
{
    Host host;
    host.open (width (state), height (state));
    Canvas canvas (width (state), height (state), scaleOf (state));
    canvas.paint (*host.editor);
    for (auto _ : state)
        canvas.paint (*host.editor);
}
BENCHMARK (BM_EditorSteadyPaint)->Name ("Editor/SteadyPaint")->Apply (sizes);

// The same with the FX module popup open over the page.
void BM_EditorSteadyPaintFxPopup (benchmark::State& state)
{
    Host host;
    host.open (width (state), height (state));
    host.editor->openFxModulePopup (0);
    Canvas canvas (width (state), height (state), scaleOf (state));
    canvas.paint (*host.editor);
    for (auto _ : state)
        canvas.paint (*host.editor);
}
BENCHMARK (BM_EditorSteadyPaintFxPopup)->Name ("Editor/SteadyPaintFxPopup")->Apply (sizes);

// The next-page button and the paint after it, once every page has been shown.
void BM_EditorPageTurnSeen (benchmark::State& state)
{
    Host host;
    host.open (width (state), height (state));
    Canvas canvas (width (state), height (state), scaleOf (state));
    for (int i = 0; i < 8; ++i)
    {
        canvas.paint (*host.editor);
        host.click ("pageButtons[1]");
    }
    for (auto _ : state)
    {
        host.click ("pageButtons[1]");
        canvas.paint (*host.editor);
    }
}
BENCHMARK (BM_EditorPageTurnSeen)->Name ("Editor/PageTurnSeen")->Apply (sizes);

// The next-page button and the paint after it, to a page this window has not shown yet.
void BM_EditorPageTurnNew (benchmark::State& state)
{
    Host host;
    Canvas canvas (width (state), height (state), scaleOf (state));
    for (auto _ : state)
    {
        state.PauseTiming();
        host.setPage (1);
        host.open (width (state), height (state));
        canvas.paint (*host.editor);
        state.ResumeTiming();
        host.click ("pageButtons[1]");
        canvas.paint (*host.editor);
        state.PauseTiming();
        host.close();
        state.ResumeTiming();
    }
}
BENCHMARK (BM_EditorPageTurnNew)->Name ("Editor/PageTurnNew")->Apply (sizes);

// One step of a host's resize drag (a few pixels a step, to and fro around the size) and its paint.
void BM_EditorResizeStep (benchmark::State& state)
{
    Host host;
    const int w = width (state), h = height (state);
    host.open (w, h);
    Canvas canvas (w, h, scaleOf (state));
    canvas.paint (*host.editor);
    int step = 0;
    for (auto _ : state)
    {
        const int d = 4 * ((step++ % 20) - 10);
        host.editor->setSize (w + d, h + d);
        canvas.paint (*host.editor);
    }
}
BENCHMARK (BM_EditorResizeStep)->Name ("Editor/ResizeStep")->Apply (sizes);

/** CPU time of the calling thread in ms: the work the message thread does, not its idle waits. */
double threadMilliseconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec * 1000.0 + (double) t.tv_nsec / 1.0e6;
}

/** Sleeps a little, then handles one message if one is due: a host's loop waiting for events,
    whose own polling costs the message thread far less than pumping without a pause. */
void waitAndDispatch()
{
    juce::Thread::sleep (4);
    Host::pump (0);
}

// The end of a drag: the size changes once and is painted stretched, the message loop runs until
// the page held is the one made sharp at the new size (on a worker), and the window paints it.
// Time: the message thread's work over all of that; sharp_redraw_ms the part after the stretched
// paint, of which idle_wait_ms is the waiting loop's own; wall_to_sharp_ms the time from the size
// change until the sharp page is held.
void BM_EditorResizeSettle (benchmark::State& state)
{
    Host host;
    const int w = width (state), h = height (state);
    host.open (w, h);
    Canvas canvas (w, h, scaleOf (state));
    canvas.paint (*host.editor);
    int step = 0;
    double sharpRedraw = 0.0, wallToSharp = 0.0;
    for (auto _ : state)
    {
        const int d = (step++ % 2) == 0 ? 8 : 0;
        const size_t held = PictureCache::getBytesHeldByAll();
        const double wallStart = juce::Time::getMillisecondCounterHiRes(), start = threadMilliseconds();
        host.editor->setSize (w + d, h + d);
        canvas.paint (*host.editor);
        const double stretched = threadMilliseconds();
        while (PictureCache::getBytesHeldByAll() == held && juce::Time::getMillisecondCounterHiRes() < wallStart + 10000.0)
            waitAndDispatch();
        wallToSharp += juce::Time::getMillisecondCounterHiRes() - wallStart;
        canvas.paint (*host.editor);
        const double end = threadMilliseconds();
        sharpRedraw += end - stretched;
        state.SetIterationTime ((end - start) / 1000.0);
    }
    state.counters["sharp_redraw_ms"] = benchmark::Counter (sharpRedraw, benchmark::Counter::kAvgIterations);
    state.counters["wall_to_sharp_ms"] = benchmark::Counter (wallToSharp, benchmark::Counter::kAvgIterations);

    // The same wait with nothing to wait for: the part of sharp_redraw_ms that is the loop's own.
    const double idleStart = threadMilliseconds();
    const double idleEnd = juce::Time::getMillisecondCounterHiRes() + wallToSharp / (double) state.iterations();
    while (juce::Time::getMillisecondCounterHiRes() < idleEnd)
        waitAndDispatch();
    state.counters["idle_wait_ms"] = threadMilliseconds() - idleStart;
}
BENCHMARK (BM_EditorResizeSettle)->Name ("Editor/ResizeSettle")->Apply (sizesTimedByHand)->Iterations (8);

//==============================================================================
/** Resident memory in MB from /proc: all of it (VmRSS) or its anonymous part (RssAnon, without
    the code and font files the first opening pages in). */
double residentMegabytes (const char* field = "VmRSS:")
{
    std::ifstream status ("/proc/self/status");
    for (std::string line; std::getline (status, line);)
        if (line.rfind (field, 0) == 0)
            return (double) juce::String (line.substr (std::strlen (field))).trim().getLargeIntValue() / 1024.0; // kB
    return 0.0;
}

// Resident memory over a window's life: open and paint page 1, show every page and both popups,
// resize it once and let it settle, close it and let 10 s of message loop pass; then the same once
// more, to show that nothing grows from one opening to the next. Figures in MB over the process
// before the first opening.
void BM_EditorMemory (benchmark::State& state)
{
    for (auto _ : state)
    {
        Host host;
        const int w = width (state), h = height (state);
        Canvas canvas (w, h, scaleOf (state));
        canvas.image.clear (canvas.image.getBounds(), juce::Colours::black); // its pages resident before the baseline
        Host::pump (50);
        const double before = residentMegabytes(), anonBefore = residentMegabytes ("RssAnon:");

        for (const juce::String opening : { "", "again_" })
        {
            host.open (w, h);
            canvas.paint (*host.editor);
            Host::pump (50);
            state.counters[(opening + "opened").toStdString()] = residentMegabytes() - before;

            for (int i = 0; i < 8; ++i)
            {
                host.click ("pageButtons[1]");
                canvas.paint (*host.editor);
            }
            host.editor->openFxModulePopup (0);
            canvas.paint (*host.editor);
            host.childOfType<FxModulePopup>()->closePopup();
            host.editor->openGeneratorPopup();
            canvas.paint (*host.editor);
            Host::pump (50);
            state.counters[(opening + "all_shown").toStdString()] = residentMegabytes() - before;

            // The end of a host's resize drag: the window and its open popup made sharp on workers.
            const size_t held = PictureCache::getBytesHeldByAll();
            host.editor->setSize (w + 8, h + 8);
            canvas.paint (*host.editor);
            for (int waited = 0; PictureCache::getBytesHeldByAll() == held && waited < 10000; waited += 5)
                waitAndDispatch();
            Host::pump (500);
            canvas.paint (*host.editor);
            state.counters[(opening + "resized").toStdString()] = residentMegabytes() - before;

            host.editor.reset();
            Host::pump (50);
            state.counters[(opening + "closed").toStdString()] = residentMegabytes() - before;
            Host::pump (10000);
            state.counters[(opening + "closed_10s").toStdString()] = residentMegabytes() - before;
            state.counters[(opening + "closed_10s_anon").toStdString()] = residentMegabytes ("RssAnon:") - anonBefore;
        }
        state.counters["before"] = before;
    }
}
BENCHMARK (BM_EditorMemory)->Name ("Editor/Memory")->Apply (sizes)->Iterations (1);

} // namespace
