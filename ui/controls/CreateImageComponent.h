#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** A picture component with the framework's defaults: the picture fitted into its bounds, keeping
    its aspect ratio, centred. */
std::unique_ptr<juce::ImageComponent> createImageComponent();
