#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // The main thread becomes JUCE's message thread, as in the application.
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
