// The one trace that the Win32 fake and the fake Direct3D write into:
// one line per call, with its arguments and result, in call order. Console
// output of the program, while captured, lands in it too, as `console "..."`
// lines at the place where it was written.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Every line so far; captured console output is taken in first.
const std::vector<std::string>& fakeTrace();
void traceLine(const std::string& line);
void clearTrace();

// Called after each traced line, e.g. to post WM_QUIT once the third frame
// has slept. Lines traced inside the observer do not call it again; an
// exception it throws leaves through the traced call.
void observeTrace(std::function<void(const std::string& line)> observer);

// Stdout goes to a private file while captured; each traced call first moves
// what the program has written out (flushed) since into the trace. Stopping writes what was never taken
// in to the real stdout.
void startConsoleCapture();
void stopConsoleCapture();

// Names for handles and objects, stable within one test: "window1",
// "texture2". Permanent names (stock objects made before any test) survive
// forgetNames().
std::string nameNewObject(const void* object, const std::string& kind);
void namePermanently(const void* object, const std::string& name);
std::string nameOf(const void* object);
void forgetNames();

// Formatting shared by the fakes.
std::string quoted(const char* text);
std::string hexNumber(uint64_t value);
std::string resultText(int32_t hresult);
std::string floatText(float value);
