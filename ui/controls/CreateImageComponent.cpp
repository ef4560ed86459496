/*
 * Hands each caller a new image component that the caller owns.
 */
#include "ui/controls/CreateImageComponent.h"

std::unique_ptr<juce::ImageComponent> createImageComponent()
{
    return std::make_unique<juce::ImageComponent>();
}
