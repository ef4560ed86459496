#pragma once

#include "ui/controls/InvisibleButtonLookAndFeel.h"
#include "ui/controls/ScaledLookAndFeel.h"

/** The save button: a click area over the disk symbol of the picture. */
class PresetSaveButtonLookAndFeel : public ScaledLookAndFeel<InvisibleButtonLookAndFeel>
{
};
