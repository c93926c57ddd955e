// Images for the icons that the file model names; the one place a named icon becomes a QIcon.
#pragma once

#include "Utilities/AttributeViews.h"

#include <QIcon>

// The application's own image for "VantrelIcon"; otherwise the theme's icon of that name, else of its
// generic name, else the style's standard image for its fallback, so that there is always an image.
// Main thread only.
QIcon iconImage(const IconName& name);
