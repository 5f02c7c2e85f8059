#pragma once

namespace cmn
{
/** Window-system events that the message loop would leave waiting.

    On Linux the message loop sleeps in poll() on the X connection and runs the window system's handler
    once the connection has data. A request that waits for its reply, made anywhere else on the message
    thread (a window's minimised state, the pointer position, a sync after painting), makes Xlib read
    everything the server sent before that reply into its own queue. Those events, a close request or a
    click among them, no longer make the connection readable: the loop sleeps on until some other event
    comes, which on a quiet desktop may be never. */
class StrandedWindowEvents
{
public:
    /** Handles the events Xlib has read but nobody has handled yet; true when there were some. Message
        thread only; does nothing without a display. */
    static bool dispatch();
};
} // namespace cmn
