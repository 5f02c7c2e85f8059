// Writes the desktop files of an installation into a share folder, as the per-user registration writes them
// into the user's data folder: the desktop entry, the mime packages of every model and the icons.
//
//   kz_desktop_files <share folder> <installed executable>
//
// The installation runs it; no cache tool runs (packages refresh the caches when they are installed).

#include "zoom/device/PlimFileAssociations.h"
#include "zoom/device/PlimModelRecord.h"

#include <cstdio>
#include <cstdlib>

int main (int argc, char* argv[])
{
    if (argc != 3 || ! juce::File::isAbsolutePath (argv[1]) || ! juce::File::isAbsolutePath (argv[2]))
    {
        std::fprintf (stderr, "usage: kz_desktop_files <absolute share folder> <absolute installed executable>\n");
        return 2;
    }

    // The registration writes under the data folder that XDG_DATA_HOME names.
    const juce::File share (argv[1]);
    setenv ("XDG_DATA_HOME", share.getFullPathName().toRawUTF8(), 1);

    const juce::File executable (argv[2]);

    for (const auto* model : PlimModelRecord::getRegistrationOrder())
    {
        if (! PlimFileAssociations::registerModel (model->displayName, model->modelId, model->iconIndex, executable))
        {
            std::fprintf (stderr, "kz_desktop_files: cannot write the files of %s under %s\n",
                          model->displayName.toRawUTF8(), argv[1]);
            return 1;
        }
    }

    if (! PlimFileAssociations::writeIcons (share))
    {
        std::fprintf (stderr, "kz_desktop_files: cannot write the icons under %s\n", argv[1]);
        return 1;
    }

    return 0;
}
