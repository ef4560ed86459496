#pragma once

#include "ui/controls/HoverableLabel.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace qvtest
{

inline const juce::ModifierKeys noKeys {};
inline const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };
inline const juce::ModifierKeys altKey { juce::ModifierKeys::altModifier };
inline const juce::ModifierKeys leftButtonAlt { juce::ModifierKeys::leftButtonModifier
                                                | juce::ModifierKeys::altModifier };

/** A mouse event on a component, at a position in its own coordinates, as the framework would
    deliver it (the pointer of the main mouse source). */
inline juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> position, juce::ModifierKeys mods = noKeys,
                                 int clicks = 1)
{
    static juce::int64 eventMillis = 1;
    const juce::Time time (++eventMillis); // a new time per event: the slider ignores repeated wheel events
    return { juce::Desktop::getInstance().getMainMouseSource(),
             position,
             mods,
             juce::MouseInputSource::defaultPressure,
             juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY,
             &c,
             &c,
             time,
             position,
             time,
             clicks,
             false };
}

/** The component as it paints itself, on a transparent image. */
inline juce::Image snapshot (juce::Component& c)
{
    auto image = c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
    if (const char* dir = std::getenv ("QV_UI_SNAPSHOTS"))
    {
        // Set QV_UI_SNAPSHOTS to a folder to look at what the tests probe (drawn over mid grey).
        static int count = 0;
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const auto name = juce::String (test->name()).replaceCharacter ('/', '-');
        juce::Image shown (juce::Image::ARGB, image.getWidth(), image.getHeight(), true);
        {
            juce::Graphics g (shown);
            g.fillAll (juce::Colour (0xFF808080u));
            g.drawImageAt (image, 0, 0);
        }
        const auto file = juce::File (dir).getChildFile (juce::String (++count) + "-" + name + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (shown, out);
    }
    return image;
}

inline juce::Colour pixel (const juce::Image& image, float x, float y)
{
    return image.getPixelAt ((int) std::floor (x), (int) std::floor (y));
}

inline bool isTransparent (juce::Colour c)
{
    return c.getAlpha() == 0;
}

inline bool allTransparent (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (! isTransparent (image.getPixelAt (x, y)))
                return false;
    return true;
}

/** Near-black and mostly opaque: a black mark under the probe. */
inline bool isDark (juce::Colour c)
{
    return c.getAlpha() > 160 && c.getRed() < 60 && c.getGreen() < 60 && c.getBlue() < 60;
}

/** The point at a radius and a framework angle (clockwise from 12 o'clock) around a centre. */
inline juce::Point<float> polar (juce::Point<float> centre, float radius, float angle)
{
    return centre.getPointOnCircumference (radius, angle);
}

/** The direct child with the given component ID, of the given type; throws when there is none. */
template <typename T>
T& child (juce::Component& parent, const juce::String& id)
{
    auto* c = dynamic_cast<T*> (parent.findChildWithID (id));
    if (c == nullptr)
        throw std::runtime_error (("no child " + id).toStdString());
    return *c;
}

/** A stand-in for the window: shows a hidden read-out with a marker text and counts the requests. */
struct ReadoutWindow : juce::Component, HoverReadoutOwner
{
    int showRequests = 0;

    ReadoutWindow()
    {
        setSize (400, 300);
        setVisible (true); // hit tests (which component is under a point) need a showing top level
    }

    void updateHoverValueText (HoverableLabel* label) override
    {
        ++showRequests;
        if (label == nullptr || label->isVisible())
            return;
        label->setText ("value", juce::dontSendNotification);
        label->setVisible (true);
        label->toFront (false);
    }

    void showControlValue (HoverableLabel* label) override { label->setText ("value", juce::dontSendNotification); }
};

} // namespace qvtest
