// Build-time tool: draws the program's pictures and packs the embedded resource table.
//   kz_resgen pictures <folder> <catalogue folder>
//   kz_resgen pack <manifest> <generated-pictures-folder> <output.cpp> [<id>=<zip file>...]
#include "EffectPictures.h"
#include "PictureMaker.h"
#include "ResPacker.h"

#include <iostream>

// Both modes report through one error text: empty gives exit code 0, anything else goes to stderr
// with exit code 1.
int main (int argc, char* argv[])
{
    const juce::StringArray args (argv + 1, argc - 1);
    juce::String error;

    if (args.size() == 3 && args[0] == "pictures")
    {
        error = PictureMaker::writeAll (juce::File (args[1]));
        // The effect pictures are drawn only once the first set is written, and into the same
        // folder, args[1]; the catalogue folder, args[2], comes first in this call.
        if (error.isEmpty())
            error = EffectPictures::writeAll (juce::File (args[2]), juce::File (args[1]));
    }
    else if (args.size() >= 4 && args[0] == "pack")
    {
        std::map<int, juce::File> replacements;
        juce::StringArray rest (args);
        // Drops the mode word and the three paths; with exactly four arguments nothing is left and
        // replacements stays empty.
        rest.removeRange (0, 4);
        error = ResPacker::parseReplacements (rest, replacements);
        if (error.isEmpty())
            error = ResPacker::pack (juce::File (args[1]), juce::File (args[2]), juce::File (args[3]), replacements);
    }
    else
        error = "usage: kz_resgen pictures <folder> <catalogues> | pack <manifest> <pictures> <output.cpp> [<id>=<zip "
                "file>...]";

    if (error.isNotEmpty())
    {
        std::cerr << "kz_resgen: " << error << std::endl;
        return 1;
    }

    return 0;
}
