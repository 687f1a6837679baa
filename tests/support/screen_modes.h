// The screen's display mode, which a test may choose: Xvfb's own mode has no
// timings, so no refresh rate, and a program that keeps to the display's
// rate is tested against one given here.
#pragma once

namespace tovu::test {

// Gives the screen's first CRTC a mode of the screen's size refreshed `hz`
// times a second and makes it current; false when the server refuses.
bool setScreenRefreshRate(double hz);

}  // namespace tovu::test
