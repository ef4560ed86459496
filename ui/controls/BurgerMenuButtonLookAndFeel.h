#pragma once

#include "ui/controls/InvisibleButtonLookAndFeel.h"
#include "ui/controls/ScaledLookAndFeel.h"

/** The burger button: a click area over the menu symbol of the picture. */
class BurgerMenuButtonLookAndFeel : public ScaledLookAndFeel<InvisibleButtonLookAndFeel>
{
};
