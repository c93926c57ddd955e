// Registers the info window with the application's window factory.
#pragma once

// Sets WindowMakers::application().infoWindow: a new InfoWindow that has been handed its items.
void installInfoWindowMakers();
