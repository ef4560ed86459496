// The musicians' manual against the product's own texts: a renamed choice, title or setting
// must not leave the manual describing something the window no longer shows.

#include "core/PluginProcessor.h"
#include "params/ParameterIds.h"
#include "ui/FxModulePopup.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
struct PageModule
{
    const char* mainID;
    const char* mixID;
    const char* caption; // the module's name on the page picture
};

constexpr PageModule pageModules[]{
#define QV_FX_MODULE(module, mainID, suffix, caption, knobCaption) {#mainID, #module "Mix", caption},
#include "ui/FxPages.def"
#undef QV_FX_MODULE
};

// Set by the window's own controls: preset box, page arrows, the three sliders, sync lamps, time knobs.
constexpr const char* windowParameterIDs[]{
    qv::ParamID::currentPresetIndex,
    qv::ParamID::pageNum,
    qv::ParamID::input,
    qv::ParamID::mix,
    qv::ParamID::output,
    qv::ParamID::stutterSync,
    qv::ParamID::stutterTimeFree,
    qv::ParamID::stutterTimeBpm,
    qv::ParamID::refreshSync,
    qv::ParamID::refreshTimeFree,
    qv::ParamID::refreshTimeBpm,
};

juce::String manualText()
{
    return juce::File (QV_SOURCE_DIR).getChildFile ("resources/manual/QuaverraManual.html").loadFileAsString();
}
} // namespace

TEST (ManualText, NamesEveryModuleAsThePageAndThePopupTitleDo)
{
    const auto text = manualText();
    ASSERT_TRUE (text.isNotEmpty());
    ASSERT_EQ (std::size (pageModules), 24u);

    for (int m = 0; m < 24; ++m)
    {
        const juce::String caption (pageModules[m].caption), title = FxModulePopup::moduleName (m);
        EXPECT_TRUE (text.containsIgnoreCase ("<b>" + caption + "</b>")) << caption;
        // A popup title that differs from the page's name is given in brackets after it.
        if (title != caption)
        {
            EXPECT_TRUE (text.contains ("(<em>" + title + "</em>")) << title;
        }
    }
}

TEST (ManualText, ExplainsEveryDropDownAndEachOfItsChoices)
{
    const auto text = manualText();
    int lists = 0;
    for (int m = 0; m < 24; ++m)
        for (const auto& row : FxModulePopup::moduleControls (m))
            if (row.kind == FxModulePopup::ControlDescriptor::dropdown)
            {
                ++lists;
                EXPECT_TRUE (text.contains ("<b>" + row.label + "</b>")) << row.label;
                for (const auto& choice : row.choices)
                    EXPECT_TRUE (text.contains ("<em>" + choice + "</em>")) << row.label << ": " << choice;
            }
    EXPECT_EQ (lists, 30);
}

TEST (ManualText, NamesEverySettingThatNoControlReaches)
{
    std::set<juce::String> reached (std::begin (windowParameterIDs), std::end (windowParameterIDs));
    for (const auto& module : pageModules)
        for (const juce::String id : {module.mainID, module.mixID})
            reached.insert ({id, id + "Range"});
    for (int m = 0; m < 24; ++m)
        for (const auto& row : FxModulePopup::moduleControls (m))
            reached.insert ({row.paramID, row.rangeParamID});

    HLQuaverraAudioProcessor processor;
    const auto text = manualText();
    juce::StringArray unreached;
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
            ranged != nullptr && reached.count (ranged->getParameterID()) == 0)
        {
            unreached.add (ranged->getParameterID());
            // Under the name the host shows, since that is where a musician meets it.
            EXPECT_TRUE (text.contains ("<em>" + ranged->getName (100) + "</em>")) << ranged->getParameterID();
        }
    EXPECT_EQ (unreached.joinIntoString (" "), "exciterAmt exciterAmtRange phaserOrder");
}
