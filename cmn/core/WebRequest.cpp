/*
 * Runs HTTP requests on a worker thread while another thread may cancel them. open() checks an
 * address, has send() install and connect a new stream, and repeats this for each redirect it
 * follows; post() goes through the same send() once. Headers, length and body then come from the
 * last stream installed. streamLock guards that pointer and orders it against the cancelled flag,
 * which is never cleared, so a cancelled object cannot make another request. status, error and
 * finalAddress are written without the lock by the thread that runs open() or post().
 */
#include "cmn/core/WebRequest.h"

namespace cmn
{
namespace
{
    // For the authority "[::1]:80" the host is "[::1]". rest keeps its leading "/", "?" or "#" and
    // is empty when nothing follows the authority.
    struct AddressParts
    {
        juce::String scheme, authority, host, rest;
    };

    /** Splits scheme://authority/rest strictly; false for anything unusual (user names, blanks,
        control characters, back-slashes, a port that is not a number). */
    bool splitAddress (const juce::String& address, AddressParts& parts)
    {
        for (auto c : address)
            if (c <= 0x20 || c == 0x7f || c == '\\')
                return false;

        const int schemeEnd = address.indexOf ("://");

        if (schemeEnd <= 0)
            return false;

        parts.scheme = address.substring (0, schemeEnd).toLowerCase();
        const auto afterScheme = address.substring (schemeEnd + 3);
        const int authorityEnd = afterScheme.indexOfAnyOf ("/?#");
        parts.authority = authorityEnd < 0 ? afterScheme : afterScheme.substring (0, authorityEnd);
        parts.rest = authorityEnd < 0 ? juce::String() : afterScheme.substring (authorityEnd);

        // In "localhost:80@other" the real host follows the @, but the code below would take
        // localhost for it and isAllowedAddress() would then accept plain http.
        if (parts.authority.isEmpty() || parts.authority.containsChar ('@'))
            return false;

        juce::String port;

        if (parts.authority.startsWithChar ('['))
        {
            const int close = parts.authority.indexOfChar (']');

            if (close < 0)
                return false;

            // The brackets stay in the host: they keep the colons of an IPv6 address from being
            // read as the start of a port, and isLoopbackHost() compares with them.
            parts.host = parts.authority.substring (0, close + 1);
            port = parts.authority.substring (close + 1);
        }
        else
        {
            parts.host = parts.authority.upToFirstOccurrenceOf (":", false, false);
            port = parts.authority.substring (parts.host.length());
        }

        if (port.isNotEmpty() && (! port.startsWithChar (':') || ! port.substring (1).containsOnly ("0123456789")))
            return false;

        parts.host = parts.host.toLowerCase();
        return parts.host.isNotEmpty() && parts.host != "[]";
    }

    bool isLoopbackHost (const juce::String& host)
    {
        return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
    }

    bool isRedirect (int status)
    {
        return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    }
} // namespace

WebRequest::~WebRequest() { cancel(); }

bool WebRequest::isAllowedAddress (const juce::String& address)
{
    AddressParts parts;

    if (! splitAddress (address, parts))
        return false;

    return parts.scheme == "https" || (parts.scheme == "http" && isLoopbackHost (parts.host));
}

juce::String WebRequest::resolveLocation (const juce::String& base, const juce::String& location)
{
    if (location.contains ("://"))
        return location;

    AddressParts parts;

    if (! splitAddress (base, parts))
        return {};

    if (location.startsWith ("//"))
        return parts.scheme + ":" + location;

    const auto root = parts.scheme + "://" + parts.authority;

    if (location.startsWithChar ('/'))
        return root + location;

    // The query is cut first, since a slash inside it would count as a folder: "/a/b?q=1/2" with
    // the location "c" gives "/a/c". An empty path gives "/c".
    const auto path = parts.rest.upToFirstOccurrenceOf ("?", false, false).upToFirstOccurrenceOf ("#", false, false);
    return root + path.upToLastOccurrenceOf ("/", true, false) + (path.isEmpty() ? "/" : "") + location;
}

bool WebRequest::replaceStream (std::unique_ptr<juce::WebInputStream> next)
{
    // Declared before the lock, so it is destroyed after the lock is released: closing the old
    // connection does not hold up cancel().
    std::unique_ptr<juce::WebInputStream> old;
    const juce::ScopedLock sl (streamLock);

    if (cancelled)
        return false;

    old = std::move (stream);
    stream = std::move (next);
    return true;
}

bool WebRequest::open (const juce::String& address, int connectTimeoutMs, int maxRedirects, Addresses addresses)
{
    status = 0;
    error.clear();
    auto current = address;

    for (int hop = 0;; ++hop)
    {
        AddressParts parts;
        const bool usable = addresses == Addresses::any
                                ? splitAddress (current, parts) && (parts.scheme == "http" || parts.scheme == "https")
                                : isAllowedAddress (current);

        if (! usable)
        {
            error = "The address is not a secure (https) address: " + current;
            return false;
        }

        status = send (juce::URL (current), false, connectTimeoutMs);

        if (status < 0)
        {
            status = 0;
            return false;
        }

        finalAddress = current;

        if (! isRedirect (status))
            return true;

        // With maxRedirects 2, hops 0, 1 and 2 are sent and a third redirect ends here, with
        // status still holding its 3xx code.
        if (hop >= maxRedirects)
        {
            error = "Too many redirects from: " + address;
            return false;
        }

        current = resolveLocation (current, getResponseHeaders()["Location"].trim());
    }
}

int WebRequest::send (const juce::URL& url, bool usePost, int connectTimeoutMs)
{
    const auto address = url.toString (false);
    auto next = std::make_unique<juce::WebInputStream> (url, usePost);
    next->withConnectionTimeout (connectTimeoutMs).withNumRedirectsToFollow (0);
    auto* web = next.get();

    if (! replaceStream (std::move (next)))
    {
        error = "Canceled";
        return -1;
    }

    // Not under the lock: cancel() must be able to interrupt the connection attempt.
    if (! web->connect (nullptr) || cancelled)
    {
        error = cancelled ? "Canceled" : "No connection to: " + address;
        return -1;
    }

    // A refused or failed connection still "connects", with no status.
    const int answer = web->getStatusCode();

    if (answer <= 0)
    {
        error = "No connection to: " + address;
        return -1;
    }

    return answer;
}

bool WebRequest::post (const juce::URL& url, int connectTimeoutMs)
{
    status = 0;
    error.clear();
    // The parameters are left out here, so the form's contents reach neither the error text nor
    // finalAddress.
    const auto address = url.toString (false);

    if (! isAllowedAddress (address))
    {
        error = "The address is not a secure (https) address: " + address;
        return false;
    }

    const int answer = send (url, true, connectTimeoutMs);

    if (answer < 0)
        return false;

    status = answer;
    finalAddress = address;
    return true;
}

juce::StringPairArray WebRequest::getResponseHeaders() const
{
    const juce::ScopedLock sl (streamLock);
    return stream != nullptr ? stream->getResponseHeaders() : juce::StringPairArray();
}

juce::int64 WebRequest::getContentLength() const
{
    const juce::ScopedLock sl (streamLock);
    return stream != nullptr ? stream->getTotalLength() : -1;
}

int WebRequest::read (void* destination, int bytes)
{
    juce::WebInputStream* web = nullptr;

    {
        const juce::ScopedLock sl (streamLock);
        web = stream.get();
    }

    // The stream is only replaced or deleted by the thread that reads, so it stays valid here.
    if (web == nullptr || cancelled || bytes <= 0)
        return 0;

    return juce::jmax (0, web->read (destination, bytes));
}

bool WebRequest::readAll (juce::MemoryBlock& block, juce::int64 limit)
{
    block.reset();
    char buffer[8192];

    for (;;)
    {
        // One byte beyond the limit is asked for, to tell a body that just fits from a longer one:
        // with limit 10, a 10-byte body ends on an empty read, while an 11th byte makes the block
        // too long.
        const auto room = limit + 1 - (juce::int64)block.getSize();
        const int n = read (buffer, (int)juce::jmin ((juce::int64)sizeof (buffer), room));

        // read() gives 0 both at the end and after a cancel; the flag tells them apart.
        if (n <= 0)
            return ! cancelled;

        block.append (buffer, (size_t)n);

        if ((juce::int64)block.getSize() > limit)
            return false;
    }
}

void WebRequest::cancel()
{
    const juce::ScopedLock sl (streamLock);
    // Set under the lock that replaceStream() takes: either that method sees the flag and refuses
    // the new stream, or the stream is already installed and is cancelled below. The lock also
    // keeps the stream from being deleted during the call.
    cancelled = true;

    if (stream != nullptr)
        stream->cancel();
}
} // namespace cmn
