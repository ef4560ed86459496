#pragma once

#include "ui/controls/InvisibleButtonLookAndFeel.h"
#include "ui/controls/ScaledLookAndFeel.h"

/** The previous and next preset buttons: click areas over the arrows of the picture. */
class PresetNavButtonLookAndFeel : public ScaledLookAndFeel<InvisibleButtonLookAndFeel>
{
};
