// Registers the find window with the application's window factory.
#pragma once

// Sets WindowMakers::application().findWindow; called once at start-up.
void installFindWindowMakers();
