/*
 * Runs one web exchange on a worker thread and sorts its end into an Outcome. While the object
 * lives it listens to the worker, so a stop signal cancels the request from the signalling thread.
 * post() and get() only open the connection; finish() then fills the status, headers and body that
 * the getters read.
 */
#include "zoom/online/PlimForumRequest.h"

PlimForumRequest::PlimForumRequest (juce::Thread* t)
    : thread (t)
{
    if (thread != nullptr)
        thread->addListener (this);

    // A stop asked for before the listener was added is seen here.
    if (isStopRequested())
        request.cancel();
}

PlimForumRequest::~PlimForumRequest()
{
    // Without this the thread could call exitSignalSent() on a destroyed object.
    if (thread != nullptr)
        thread->removeListener (this);
}

void PlimForumRequest::exitSignalSent() { request.cancel(); }

bool PlimForumRequest::isStopRequested() const { return thread != nullptr && thread->threadShouldExit(); }

PlimForumRequest::Outcome PlimForumRequest::post (const juce::URL& url, juce::int64 bodyLimit)
{
    return finish (request.post (url, timeoutMs), bodyLimit);
}

PlimForumRequest::Outcome PlimForumRequest::get (const juce::String& address, juce::int64 bodyLimit)
{
    return finish (request.open (address, timeoutMs, 10), bodyLimit);
}

PlimForumRequest::Outcome PlimForumRequest::finish (bool opened, juce::int64 bodyLimit)
{
    // Stored before the early returns, so getStatusCode() also reflects an exchange that failed.
    status = request.getStatusCode();

    if (request.isCancelled() || isStopRequested())
        return Outcome::cancelled;

    if (! opened)
        return Outcome::noConnection;

    headers = request.getResponseHeaders();
    const auto announced = request.getContentLength();

    // A negative length means none was announced; it passes here, and readAll() enforces the limit
    // instead.
    if (announced > bodyLimit)
        return Outcome::tooLarge;

    // False can mean a cancelled read as well as a body that is too long, so the stop is checked
    // first.
    if (! request.readAll (body, bodyLimit))
        return request.isCancelled() || isStopRequested() ? Outcome::cancelled : Outcome::tooLarge;

    // A body cut short is not the answer the server meant to give.
    if (announced >= 0 && (juce::int64)body.getSize() != announced)
        return isStopRequested() ? Outcome::cancelled : Outcome::incomplete;

    return isStopRequested() ? Outcome::cancelled : Outcome::answered;
}

juce::String PlimForumRequest::getBodyText() const
{
    return juce::String::fromUTF8 (static_cast<const char*> (body.getData()), (int)body.getSize());
}

juce::String PlimForumRequest::getHeader (const juce::String& name) const
{
    for (int i = 0; i < headers.size(); ++i)
        if (headers.getAllKeys()[i].equalsIgnoreCase (name))
            return headers.getAllValues()[i];

    return {};
}
