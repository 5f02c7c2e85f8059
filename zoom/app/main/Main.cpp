#include "zoom/app/PlimApplication.h"

START_JUCE_APPLICATION (PlimApplication)
