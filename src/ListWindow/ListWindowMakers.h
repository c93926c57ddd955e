// Registers the list window with the application's window makers.
#pragma once

// Sets the makers of list windows and the List menu's add and remove actions.
void installListWindowMakers();
