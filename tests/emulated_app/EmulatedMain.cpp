// The test build of the program: the product's application with emulated pedals (see EmulatedPedals.h).

#include "emulated_app/EmulatedPedals.h"

START_JUCE_APPLICATION (kz::emulated::EmulatedApplication)
