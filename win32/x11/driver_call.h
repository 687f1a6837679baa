// Calls into the GL driver that talk to the X server (see native_window.h).
#pragma once

// True while a DriverCallOnDisplay is open.
bool driverCallInProgress();
