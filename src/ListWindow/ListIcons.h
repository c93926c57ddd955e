// Images for the icons that the file model names; main thread only.
#pragma once

#include "Utilities/AttributeViews.h"

#include <QIcon>

// The theme's icon of that name, else its generic name, else the style's standard image.
QIcon iconImage(const IconName& icon);
