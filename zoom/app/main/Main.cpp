#include "cmn/app/DisplayCheck.h"
#include "cmn/core/Version.h"
#include "zoom/app/PlimApplication.h"

#include <cstdio>
#include <cstring>

JUCE_CREATE_APPLICATION_DEFINE (PlimApplication)

int main (int argc, char* argv[])
{
    // Without a display the framework would end with status 1 and not a word; say why before anything
    // starts (and before the settings are touched). The web view's page process, this program started
    // again by the framework, has the display of the program that started it.
    const bool webViewProcess = argc > 1 && std::strcmp (argv[1], "--juce-gtkwebkitfork-child") == 0;

    if (const auto why = webViewProcess ? std::string() : cmn::whyNoDisplay(); ! why.empty())
    {
        std::fprintf (stderr, "%s: %s\n", cmn::Version::current().getApplicationName().toRawUTF8(), why.c_str());
        return 1;
    }

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, (const char**)argv);
}
