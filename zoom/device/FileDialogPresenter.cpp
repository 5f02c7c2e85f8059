/*
 * Turns file dialog requests into JUCE file choosers and keeps track of which presenter answers
 * them. A single replaceable pointer holds the substitute; while it is null, requests go to one
 * native presenter. The native one flattens the filter text into a single pattern list, opens the
 * chooser without blocking and passes the result on as a URL.
 */
#include "zoom/device/FileDialogPresenter.h"

namespace
{
std::shared_ptr<FileDialogPresenter>& replacedPresenter()
{
    static std::shared_ptr<FileDialogPresenter> presenter;
    return presenter;
}
} // namespace

juce::StringArray FileDialogRequest::getPatterns() const
{
    juce::StringArray patterns;
    // "A|*.x;*.y|B|*.y|" splits into A, "*.x;*.y", B, "*.y" and an empty last part; the odd
    // indices give *.x and *.y, the repeat being dropped.
    const auto parts = juce::StringArray::fromTokens (filters, "|", {});

    // Descriptions and pattern lists alternate: every second part lists patterns.
    for (int i = 1; i < parts.size(); i += 2)
        for (const auto& pattern : juce::StringArray::fromTokens (parts[i], ";", {}))
            if (pattern.trim().isNotEmpty())
                patterns.addIfNotAlreadyThere (pattern.trim());

    return patterns;
}

FileDialogPresenter& FileDialogPresenter::get()
{
    if (auto& presenter = replacedPresenter())
        return *presenter;

    static NativeFileDialogPresenter native;
    return native;
}

void FileDialogPresenter::set (std::shared_ptr<FileDialogPresenter> presenter)
{
    // A reference taken from get() earlier does not keep the old presenter alive.
    replacedPresenter() = std::move (presenter);
}

void NativeFileDialogPresenter::browse (const FileDialogRequest& request, Callback callback)
{
    // The toolkit's dialog takes one pattern list; it offers every pattern of the filter text.
    chooser = std::make_unique<juce::FileChooser> (request.title, request.initialFile,
                                                   request.getPatterns().joinIntoString (";"), true);

    const int flags =
        juce::FileBrowserComponent::canSelectFiles |
        (request.forOpening ? juce::FileBrowserComponent::openMode
                            : juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting);

    // The chooser must outlive this call, so it is a member; browsing again destroys the previous
    // one.
    chooser->launchAsync (flags,
                          [callback = std::move (callback)] (const juce::FileChooser& fc)
                          {
                              const auto results = fc.getURLResults();
                              if (callback)
                                  callback (results.isEmpty() ? cmn::FileURL() : cmn::FileURL (results[0]));
                          });
}
