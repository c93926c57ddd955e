// The shared desktop and how it is replaced.
#include "Platform/Desktop/Desktop.h"

#include "Platform/Desktop/LinuxDesktop.h"
#include "Platform/Desktop/Shared.h"

std::shared_ptr<Desktop> Desktop::shared() {
    return SharedInstance<Desktop>::get<LinuxDesktop>();
}

void Desktop::install(std::shared_ptr<Desktop> desktop) {
    SharedInstance<Desktop>::install(std::move(desktop));
}
