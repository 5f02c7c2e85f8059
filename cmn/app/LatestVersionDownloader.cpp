/*
 * Fetches the installer on the progress window's own thread and reports the result on the message
 * thread. run calls download, which leaves either a text in error or a file in savedFile;
 * threadComplete reads them once the thread has ended. Cancelling sets the thread's exit flag, and
 * exitSignalSent then cancels the request, so a blocked read ends and download notices the flag.
 * Only the status history is read while the thread runs, which is why it has a lock.
 */
#include "cmn/app/LatestVersionDownloader.h"

#include "cmn/app/AppBase.h"
#include "cmn/core/DesktopLauncher.h"
#include "cmn/app/LatestVersionChecker.h"
#include "cmn/core/PrivateDownloadFile.h"
#include "cmn/core/Version.h"

namespace cmn
{
namespace
{
    constexpr int connectTimeoutMs = 10000;
    constexpr int chunkSize = 8192;

    // Copies the offer's values, so a later check cannot change a download that is under way.
    LatestVersionDownloader::Job jobOf (const LatestVersionChecker& checker)
    {
        LatestVersionDownloader::Job job;
        job.address = checker.getOffer().url;
        job.announcedSize = checker.getOffer().size;
        return job;
    }
} // namespace

LatestVersionDownloader::LatestVersionDownloader (const LatestVersionChecker& checker)
    : LatestVersionDownloader (jobOf (checker))
{
}

LatestVersionDownloader::LatestVersionDownloader (Job j)
    : juce::ThreadWithProgressWindow ("Downloading New Version", true, true, 10000),
      job (std::move (j))
{
    if (job.folder == juce::File())
        job.folder = getDefaultFolder();

    // Registers for exitSignalSent, without which the cancel button would not interrupt a blocked
    // request.
    addListener (this);
}

LatestVersionDownloader::~LatestVersionDownloader()
{
    // Stop here, while the request still exists; the base class would stop the thread only
    // after this object's members are gone.
    removeListener (this);
    request.cancel();
    stopThread (2000);
}

juce::File LatestVersionDownloader::getDefaultFolder()
{
    return AppBase::getUserApplicationDataFolder()
        .getChildFile (Version::current().getProductName())
        .getChildFile ("Downloads");
}

juce::String LatestVersionDownloader::getBaseName()
{
    const auto version = Version::current();
    return version.getProductName() + juce::String (version.getMajor()) + juce::String (version.getMinor());
}

juce::String LatestVersionDownloader::getExtension (const juce::String& address)
{
    // Query and fragment go first, as they may contain dots or slashes: "dl/setup.4.dmg?id=7.1"
    // becomes "dl/setup.4.dmg", then "setup.4.dmg", then "dmg".
    const auto path = address.upToFirstOccurrenceOf ("?", false, false).upToFirstOccurrenceOf ("#", false, false);
    const auto last = path.fromLastOccurrenceOf ("/", false, false);
    return last.containsChar ('.') ? last.fromLastOccurrenceOf (".", false, false) : juce::String ("msi");
}

juce::StringArray LatestVersionDownloader::getStatusHistory() const
{
    const juce::ScopedLock sl (historyLock);
    return history;
}

void LatestVersionDownloader::showStatus (const juce::String& text)
{
    {
        const juce::ScopedLock sl (historyLock);
        history.add (text);
    }

    setStatusMessage (text);
}

void LatestVersionDownloader::exitSignalSent() { request.cancel(); }

void LatestVersionDownloader::run()
{
    // A negative progress makes the bar show activity without a position; the amount appears in
    // the status text.
    setProgress (-1.0);
    showStatus ("Downloading...");
    download();
}

bool LatestVersionDownloader::download()
{
    const auto failed = "Failed to download from: " + job.address;
    const auto extension = getExtension (job.address);

    if (! WebRequest::isAllowedAddress (job.address))
    {
        error = failed + "\nOnly secure (https) addresses are used.";
        return false;
    }

    // The extension comes from the address and ends up in a file name, so it is held to plain
    // letters and digits.
    if (! PrivateDownloadFile::isAllowedExtension (extension) || ! extension.containsOnly ("abcdefghijklmnopqrstuvwxyz"
                                                                                           "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                                                           "0123456789"))
    {
        error = failed + "\nFiles of this type are not downloaded.";
        return false;
    }

    const auto tooLarge =
        failed + "\nThe file is larger than " + juce::File::descriptionOfSizeInBytes (job.sizeLimit) + ".";

    if (! request.open (job.address, connectTimeoutMs, 5) || request.getStatusCode() != 200)
    {
        // A cancel also makes the open fail; the exit flag tells the two apart.
        error = threadShouldExit() ? juce::String ("Canceled by user") : failed;
        return false;
    }

    // A negative length means that the size is not known in advance.
    const auto length = request.getContentLength();

    if (length > job.sizeLimit)
    {
        error = tooLarge;
        return false;
    }

    // Every return before the commit below destroys this object with the file uncommitted.
    PrivateDownloadFile file;

    if (! file.create (job.folder))
    {
        error = "Couldn't create a file to write the new version!";
        return false;
    }

    juce::HeapBlock<char> buffer (chunkSize);
    juce::int64 received = 0;

    for (;;)
    {
        // With a known length, only the remainder is requested: 20000 bytes are read as at most
        // 8192, 8192 and 3616, then wanted is 0 and the loop ends without another read.
        const auto wanted = length >= 0 ? juce::jmin ((juce::int64)chunkSize, length - received) : chunkSize;
        const int n = wanted > 0 ? request.read (buffer.get(), (int)wanted) : 0;

        // Tested before n, because a cancelled read could otherwise pass for the end of the body.
        if (threadShouldExit())
        {
            error = "Canceled by user";
            return false;
        }

        if (n <= 0)
            break;

        received += n;

        // Needed besides the check of the length, which cannot catch a body of unknown size.
        if (received > job.sizeLimit)
        {
            error = tooLarge;
            return false;
        }

        if (! file.write (buffer.get(), (size_t)n))
        {
            error = "Couldn't write to a new file!";
            return false;
        }

        // The announced size comes from the version document and affects only this text: 2000 of
        // 8000 bytes shows 25%, and a figure announced too low leads past 100%.
        showStatus ("Downloading...  " +
                    (job.announcedSize >= 1
                         ? juce::String (juce::roundToInt (received * 100.0 / job.announcedSize)) + "%"
                         : juce::File::descriptionOfSizeInBytes (received)));
    }

    // A body cut short is not the installer.
    if (length >= 0 && received != length)
    {
        error = failed;
        return false;
    }

    showStatus ("Downloading complete...");
    savedFile = file.commit (getBaseName(), extension);

    if (savedFile == juce::File())
    {
        error = "Couldn't create a file!";
        return false;
    }

    return true;
}

// A cancel arrives here as an error text too, so the parameter is not needed. Without a ready
// application the messages are left out, but the completion steps still run.
void LatestVersionDownloader::threadComplete (bool)
{
    auto* app = AppBase::getInstanceIfReady();

    if (error.isNotEmpty())
    {
        if (app != nullptr)
            app->showErrorMessage (error);
    }
    else if (savedFile.existsAsFile() && ! DesktopLauncher::get().openFolder (savedFile.getParentDirectory()))
    {
        if (app != nullptr)
            app->showInfoMessage ("The new version was saved as \"" + savedFile.getFullPathName() + "\".");
    }

    // Set before the callback, so that isComplete is already true inside it.
    complete = true;

    if (onComplete)
        onComplete();
}
} // namespace cmn
