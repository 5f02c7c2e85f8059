/*
 * Proposes the documents folder only if it exists as a directory, otherwise the home folder,
 * returned unchecked.
 */
#include "cmn/core/UserFolders.h"

namespace cmn
{
juce::File UserFolders::getDocumentsFolder()
{
    if (const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
        documents.isDirectory())
        return documents;

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}
} // namespace cmn
