#pragma once

#include "ui/controls/InvisibleButtonLookAndFeel.h"

/** The previous and next page buttons: click areas over the page arrows of the picture. */
class PageNumButtonLookAndFeel : public InvisibleButtonLookAndFeel
{
};
