// The find window's maker: every show-search command gets a new, independent window.
#include "FindWindow/FindWindowMakers.h"

#include "App/WindowFactory.h"
#include "FindWindow/FindWindow.h"

void installFindWindowMakers() {
    WindowMakers::application().findWindow = [] { return WindowController::create<FindWindow>(); };
}
