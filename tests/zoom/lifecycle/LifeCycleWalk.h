#pragma once

// Sequences of user and pedal actions for the walk through a patch's life: what each action is, how a sequence
// reads as one line of text (so that a failure can be replayed by pasting it), how a seed draws one, and how a
// failing one is made shorter by leaving actions out.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace lifecycle
{
enum class Kind
{
    // The user, in the program's window.
    knob,          // turns the a-th knob of the shown patch (b: up 1, down 0)
    renameShown,   // types a new name (a: which) into the shown patch's name field
    renameRow,     // renames row a in place in the patch list (b: which name)
    renameRowOpen, // opens row a's name editor in the patch list and types a name (b: which), leaving it open
    renameRowEnd,  // ends the open name editor: Return (a 1), Escape (a 0) or a click elsewhere (a 2)
    renameOther,   // with an unsaved edit of the shown patch (a knob turned first if there is none), renames row a
                   // (the next one when a is shown) in place (b: which name)
    clickRow,      // clicks row a of the patch list
    prev,          // the toolbar's Prev
    next,          // the toolbar's Next
    dragRow,       // drags row a onto row b
    dragOff,       // drags row a and lets go over the effects editor
    dropFile,      // drops a patch file on row a
    apply,         // the toolbar's Apply
    revert,        // the toolbar's Revert
    copy,          // copies the shown patch
    paste,         // pastes the copied patch into the shown one
    answer,        // answers the question on screen with its a-th button (b: the auto-save toggle ticked first)
    close,         // the window's close button
    terminate,     // SIGTERM to the process
    autoSave,      // "Auto save changes" on (a 1) or off (a 0)
    settle,        // waits until nothing is under way and checks everything
                   // The pedal.
    footswitch,    // the player selects cell a on the pedal
    pedalKnob,     // the player turns a knob on the pedal (a: the value)
    refuseStore,   // the pedal refuses the next store
    silentStore,   // the pedal leaves the next store unanswered
    unplug,        // the pedal's cable is pulled
    plugIn,        // and plugged in again (a: the pedal answers nothing for that many milliseconds, busy as it starts)
    refuseAll,  // the pedal refuses every store from now on (a 1), as a worn-out memory does, or takes them again (a 0)
    mute,       // the pedal answers a further messages, then leaves b unanswered (b 0: all, until plugged in again)
    refuseLoad, // the pedal refuses the next load of its edit buffer
    silentLoad, // the pedal misses the next load of its edit buffer: it neither takes nor answers it
    pedalStore, // the player stores the edit buffer in the current cell with the pedal's own store (none on a B1on)
    silentSelect, // the pedal misses the next selection of a patch: it stays where it is and says nothing
    lateAck,      // a B1on takes the next load as usual but acknowledges it ~3.5 s late; its other answers stay prompt
    pressAfterAnswer, // the player presses the footswitch of cell a on a B1on right after it next tells the program
                      // which patch it is on
    pressAfterLoad,   // the player presses the footswitch of cell a on a G3n right after it next takes a load of its
                      // edit buffer or a selection of a patch from the program
    expectOpen,       // a pedal plugged in and answering is listed and opened again within a few seconds
    silentQuestion,   // the pedal misses the program's next question of which patch it is on
    lostStoreAnswer,  // the pedal takes the next store, but its answer to it is lost on the way
    pressAfterReopen, // the player presses the footswitch of cell a just as the program, having opened the pedal
                      // plugged in again, next loads its edit buffer or selects a patch
    restoreBackup,    // the user restores the walk's backup (the program asks first); the actions after it land while
                      // it runs, the user's in the window only where its progress window lets them
    awayAndBack,      // the player steps on the pedal to cell a (the next one when the pedal is on a) and back to the
                      // patch it was on, each step once the program has heard of the one before
    pressAgain,       // the player presses the footswitch of cell a |b| milliseconds after the pedal next takes a load,
                      // a selection or a read of a patch from the program, or (b >= 0) after the player's next
                      // footswitch if that comes first
    missedAtOpening   // as the program next opens the pedal, it misses the a-th question of which patch it is on (0:
                      // none) and, with b 1, the opening's selection of a patch
};

/** The name of each kind in sequence texts, in the order of the enumeration. */
inline const std::vector<std::string>& kindNames()
{
    static const std::vector<std::string> names{
        "knob",       "rename",      "rename-row",   "rename-row-open", "rename-row-end", "rename-other", "click",
        "prev",       "next",        "drag",         "drag-off",        "drop-file",      "apply",        "revert",
        "copy",       "paste",       "answer",       "close",           "sigterm",        "auto-save",    "settle",
        "footswitch", "pedal-knob",  "refuse-store", "silent-store",    "unplug",         "plug-in",      "refuse-all",
        "mute",       "refuse-load", "silent-load",  "pedal-store", "silent-select",  "late-ack",
        "press-after-answer", "press-after-load", "expect-open", "silent-question", "lost-store-answer",
        "press-after-reopen", "restore", "away-and-back", "press-again", "missed-at-opening"
    };
    return names;
}

inline const std::string& nameOf (Kind kind) { return kindNames()[(size_t)kind]; }

/** True for what the player does on the pedal (and its cable): these happen while a question is on screen too. */
inline bool isPedalAction (Kind kind) { return kind >= Kind::footswitch && kind != Kind::restoreBackup; }

struct Action
{
    Kind kind = Kind::settle;
    int a = 0, b = 0;
    /** The pause after the action, in milliseconds. */
    int waitMs = 0;

    bool operator== (const Action& other) const
    {
        return kind == other.kind && a == other.a && b == other.b && waitMs == other.waitMs;
    }
};

/** The pedal a sequence runs against. */
struct Setup
{
    std::string model = "zg3n"; // as KZ_EMULATED_PEDALS names it: "zg3n" or "B1on"
    int latencyMs = 0;          // every answer of the pedal this late, once its patches are read
    bool storeOnLeave = false;  // the pedal keeps its edit buffer in the cell it leaves

    bool operator== (const Setup& other) const
    {
        return model == other.model && latencyMs == other.latencyMs && storeOnLeave == other.storeOnLeave;
    }
};

struct Sequence
{
    Setup setup;
    std::vector<Action> actions;

    bool operator== (const Sequence& other) const { return setup == other.setup && actions == other.actions; }
    bool operator!= (const Sequence& other) const { return ! (*this == other); }
};

inline void PrintTo (const Sequence& sequence, std::ostream* out);

/** "zg3n latency=120 store-on-leave=on: knob 2 1 +200; click 5 +0; answer 1 0 +350". Arguments are written only
    for kinds that take them. */
inline std::string toText (const Sequence& sequence)
{
    std::string out = sequence.setup.model + " latency=" + std::to_string (sequence.setup.latencyMs) +
                      " store-on-leave=" + (sequence.setup.storeOnLeave ? "on" : "off") + ":";

    for (size_t i = 0; i < sequence.actions.size(); ++i)
    {
        const auto& action = sequence.actions[i];
        out += (i == 0 ? " " : "; ") + nameOf (action.kind) + " " + std::to_string (action.a) + " " +
               std::to_string (action.b) + " +" + std::to_string (action.waitMs);
    }

    return out;
}

inline void PrintTo (const Sequence& sequence, std::ostream* out) { *out << toText (sequence); }

/** Reads a text of toText; nothing when it is not one. */
inline std::optional<Sequence> fromText (const std::string& text)
{
    const auto colon = text.find (':');
    if (colon == std::string::npos)
        return std::nullopt;

    Sequence sequence;
    {
        char model[32] = {};
        int latency = 0;
        char store[8] = {};
        if (std::sscanf (text.substr (0, colon).c_str(), "%31s latency=%d store-on-leave=%7s", model, &latency,
                         store) != 3)
            return std::nullopt;
        sequence.setup = Setup{ model, latency, std::string (store) == "on" };
    }

    size_t at = colon + 1;
    while (at < text.size())
    {
        auto end = text.find (';', at);
        if (end == std::string::npos)
            end = text.size();
        const auto part = text.substr (at, end - at);
        at = end + 1;

        if (part.find_first_not_of (" \t\n") == std::string::npos)
            continue;

        char name[32] = {};
        Action action;
        if (std::sscanf (part.c_str(), " %31s %d %d +%d", name, &action.a, &action.b, &action.waitMs) != 4)
            return std::nullopt;

        const auto& names = kindNames();
        const auto found = std::find (names.begin(), names.end(), std::string (name));
        if (found == names.end())
            return std::nullopt;

        action.kind = (Kind)(found - names.begin());
        sequence.actions.push_back (action);
    }

    return sequence;
}

/** A small generator of our own (SplitMix64), so that a seed draws the same sequence with any standard library. */
class Draw
{
public:
    explicit Draw (std::uint64_t seed)
        : state (seed)
    {
    }

    std::uint64_t next()
    {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    /** A number from lowest to highest, both included. */
    int between (int lowest, int highest) { return lowest + (int)(next() % (std::uint64_t) (highest - lowest + 1)); }

    bool chance (int percent) { return between (1, 100) <= percent; }

private:
    std::uint64_t state;
};

/** How often each kind is drawn, in the order of the enumeration. The quitting ones are not drawn here: a quit
    ends the program, so each sequence gets at most one, late in it (see drawSequence). Nor are a pedal that
    refuses every store, the pedal's own store, one that misses a selection, a late acknowledgement and a press
    timed to the program's question: they are drawn last, in that order, so that a seed draws the same other
    actions with them. A plug-in's busy start is drawn after all of them, and after it a press timed to the
    program's load or selection and the check that a pedal plugged in again is opened; after those a missed question
    of where the pedal is, a lost answer to a store, a press timed to the program's writes after a reopen and a
    restore of the walk's backup, the player stepping away and back, a second press on the heels of a load or of a
    press, and last the questions and the selection a pedal misses as it is opened again. */
inline const std::vector<int>& kindWeights()
{
    static const std::vector<int> weights{ 12, 3, 3, 3, 3, 3, 10, 5, 5, 6, 3, 3, 6, 4, 3, 3, 14, 0,
                                           0,  3, 6, 8, 4, 3, 1, 2, 3,  0, 2, 2, 2, 0, 0, 0, 0, 0,
                                           0,  0, 0, 0, 0, 0, 0 };
    return weights;
}

/** The rows and cells the walk uses: the first ten, which the patch list shows without scrolling. */
constexpr int cellsWalked = 10;

inline Action drawAction (Draw& draw, Kind kind)
{
    Action action;
    action.kind = kind;

    switch (kind)
    {
    case Kind::knob:
        action.a = draw.between (0, 3);
        action.b = draw.between (0, 1);
        break;
    case Kind::renameShown:
    case Kind::renameRow:
    case Kind::renameRowOpen:
    case Kind::renameOther:
        action.a = draw.between (0, cellsWalked - 1);
        action.b = draw.between (0, 3);
        break;
    case Kind::clickRow:
    case Kind::dragOff:
    case Kind::dropFile:
    case Kind::footswitch:
    case Kind::pressAfterAnswer:
    case Kind::pressAfterLoad:
    case Kind::pressAfterReopen:
    case Kind::awayAndBack:
        action.a = draw.between (0, cellsWalked - 1);
        break;
    case Kind::dragRow:
        action.a = draw.between (0, cellsWalked - 1);
        do
            action.b = draw.between (0, cellsWalked - 1);
        while (action.b == action.a);
        break;
    case Kind::answer:
        action.a = draw.between (1, 3);
        action.b = draw.chance (15) ? 1 : 0;
        break;
    case Kind::renameRowEnd:
        action.a = draw.between (0, 2);
        break;
    case Kind::autoSave:
    case Kind::refuseAll:
        action.a = draw.between (0, 1);
        break;
    case Kind::pedalKnob:
        action.a = draw.between (0, 40);
        break;
    case Kind::pressAgain:
        // A few milliseconds: the load, the read or the report of the press before is still on its way, or just
        // taken.
        action.a = draw.between (0, cellsWalked - 1);
        action.b = draw.between (0, 20) * (draw.chance (50) ? 1 : -1);
        break;
    case Kind::missedAtOpening:
        // The first question, or the one asked after the opening's selection; the selection; or a question and the
        // selection.
        do
        {
            action.a = draw.between (0, 2);
            action.b = draw.between (0, 1);
        } while (action.a == 0 && action.b == 0);
        break;
    case Kind::mute:
        // A short silence mostly, which the program may live through; now and then one that lasts.
        action.a = draw.between (0, 12);
        action.b = draw.chance (20) ? 0 : draw.between (1, 4);
        break;
    default:
        break;
    }

    // Often at once, else anywhere up to 600 ms: the debounced selection, the load damper, the move's wait and
    // the questions are met in every phase.
    action.waitMs = draw.chance (30) ? 0 : draw.between (1, 600);
    return action;
}

/** The sequence a seed draws: a pedal, a slowness, the pedal's own auto-save, and length actions (with perhaps a
    quit among the last ones). */
inline Sequence drawSequence (std::uint64_t seed, int length)
{
    Draw draw (seed);
    Sequence sequence;
    sequence.setup.model = draw.chance (50) ? "zg3n" : "B1on";
    sequence.setup.latencyMs = draw.chance (50) ? 0 : draw.between (1, 300);
    sequence.setup.storeOnLeave = draw.chance (50);

    const auto& weights = kindWeights();
    int total = 0;
    for (auto w : weights)
        total += w;

    for (int i = 0; i < length; ++i)
    {
        int pick = draw.between (0, total - 1);
        size_t kind = 0;
        while (pick >= weights[kind])
            pick -= weights[kind++];
        sequence.actions.push_back (drawAction (draw, (Kind)kind));

        // A row dropped on another is now and then followed at once by a pedal that falls silent, which the
        // move then meets somewhere in its middle.
        if ((Kind)kind == Kind::dragRow && draw.chance (20))
        {
            auto mute = drawAction (draw, Kind::mute);
            mute.waitMs = 0;
            sequence.actions.back().waitMs = 0;
            sequence.actions.push_back (mute);
        }
    }

    // Most sequences quit in their last third, with the close button or SIGTERM: at the end, or while a question,
    // a move or a store is still under way.
    if (draw.chance (60))
    {
        const auto at = draw.between (length * 2 / 3, length);
        const auto quit = drawAction (draw, draw.chance (60) ? Kind::close : Kind::terminate);
        sequence.actions.insert (sequence.actions.begin() + at, quit);
    }

    // Now and then the pedal's memory wears out somewhere in the sequence, and about half the time it takes
    // stores again later.
    if (draw.chance (15))
    {
        const auto size = (int)sequence.actions.size();
        const auto from = draw.between (0, size);
        auto on = drawAction (draw, Kind::refuseAll);
        on.a = 1;
        sequence.actions.insert (sequence.actions.begin() + from, on);
        if (draw.chance (50))
        {
            auto off = drawAction (draw, Kind::refuseAll);
            off.a = 0;
            sequence.actions.insert (sequence.actions.begin() + draw.between (from + 1, size + 1), off);
        }
    }

    // On a G3n the player now and then stores the pedal's edit buffer with the pedal's own store, anywhere in the
    // sequence. A B1on has no such store: it keeps whatever its edit buffer receives.
    if (sequence.setup.model == "zg3n" && draw.chance (60))
        for (int stores = draw.between (1, 3); stores > 0; --stores)
        {
            const auto at = draw.between (0, (int)sequence.actions.size());
            sequence.actions.insert (sequence.actions.begin() + at, drawAction (draw, Kind::pedalStore));
        }
    // Now and then the pedal misses a selection: half the time right before a file dropped on a row, whose import
    // then waits for a patch the pedal never gets to; else anywhere, before a click, Prev, a drag or nothing.
    if (draw.chance (30))
    {
        std::vector<size_t> drops;
        for (size_t at = 0; at < sequence.actions.size(); ++at)
            if (sequence.actions[at].kind == Kind::dropFile)
                drops.push_back (at);

        auto missed = drawAction (draw, Kind::silentSelect);
        size_t at = (size_t)draw.between (0, (int)sequence.actions.size());
        if (! drops.empty() && draw.chance (50))
        {
            at = drops[(size_t)draw.between (0, (int)drops.size() - 1)];
            missed.waitMs = 0;
        }
        sequence.actions.insert (sequence.actions.begin() + (long)at, missed);
    }

    // Now and then a B1on acknowledges one load later than the program waits for it, anywhere in the sequence: an
    // edit's load, a store, or a load in the middle of a move. A G3n answers its writes otherwise.
    if (sequence.setup.model == "B1on" && draw.chance (30))
    {
        const auto at = draw.between (0, (int)sequence.actions.size());
        sequence.actions.insert (sequence.actions.begin() + at, drawAction (draw, Kind::lateAck));
    }

    // Now and then the player presses a footswitch on a B1on just as it has told the program where it is. The program
    // asks before each write to another patch than the shown one and polls with the same question, so half the time
    // the press is armed right before the user writes a row (a rename in place, a drag, Apply, a paste, a file), which
    // it may then meet between the program's question and its write; else anywhere. A G3n is asked only as it opens.
    if (sequence.setup.model == "B1on" && draw.chance (40))
        for (int presses = draw.between (1, 2); presses > 0; --presses)
        {
            std::vector<size_t> writes;
            for (size_t at = 0; at < sequence.actions.size(); ++at)
                switch (sequence.actions[at].kind)
                {
                case Kind::renameRow:
                case Kind::renameRowEnd:
                case Kind::renameOther:
                case Kind::dragRow:
                case Kind::apply:
                case Kind::paste:
                case Kind::dropFile:
                    writes.push_back (at);
                    break;
                default:
                    break;
                }

            auto press = drawAction (draw, Kind::pressAfterAnswer);
            size_t at = (size_t)draw.between (0, (int)sequence.actions.size());
            if (! writes.empty() && draw.chance (50))
            {
                at = writes[(size_t)draw.between (0, (int)writes.size() - 1)];
                press.waitMs = 0;
            }
            sequence.actions.insert (sequence.actions.begin() + (long)at, press);
        }

    // Where the sequence plugs the pedal in again: the plug-ins that follow a pulled cable (or a pedal fallen silent
    // for good), in order. Only those plug it in; the others find it still there.
    const auto reopenings = [&]
    {
        std::vector<size_t> found;
        bool pulled = false;
        for (size_t at = 0; at < sequence.actions.size(); ++at)
        {
            const auto& action = sequence.actions[at];
            if (action.kind == Kind::unplug || (action.kind == Kind::mute && action.b == 0))
                pulled = true;
            else if (action.kind == Kind::plugIn)
            {
                if (pulled)
                    found.push_back (at);
                pulled = false;
            }
        }
        return found;
    };
    // Inserts an action of the kind at once after some of those plug-ins, each with the chance given.
    const auto insertAfterSomeReopenings = [&] (Kind kind, int percent)
    {
        size_t inserted = 0;
        for (auto at : reopenings())
            if (draw.chance (percent))
            {
                auto action = drawAction (draw, kind);
                action.waitMs = 0;
                sequence.actions.insert (sequence.actions.begin() + (long)(at + inserted + 1), action);
                ++inserted;
            }
    };

    // Now and then a pedal plugged in again is busy as it starts: its identity comes more than a second late
    // (and later than the program used to wait for it), its other answers at the pace of the sequence.
    for (auto at : reopenings())
        if (draw.chance (40))
            sequence.actions[at].a = draw.between (1100, 2600);

    // Now and then the player presses a footswitch on a G3n just as it has taken a load of its edit buffer or a
    // selection from the program. Half the time the press is armed right before a user action that sends one (a
    // click, Prev or Next, a knob, a drag, Revert, a paste, a file), which it may then meet in the middle of what
    // the program does with the pedal; else anywhere, for whatever the program sends next.
    if (sequence.setup.model == "zg3n" && draw.chance (40))
        for (int presses = draw.between (1, 2); presses > 0; --presses)
        {
            std::vector<size_t> sends;
            for (size_t at = 0; at < sequence.actions.size(); ++at)
                switch (sequence.actions[at].kind)
                {
                case Kind::clickRow:
                case Kind::prev:
                case Kind::next:
                case Kind::knob:
                case Kind::dragRow:
                case Kind::revert:
                case Kind::paste:
                case Kind::dropFile:
                    sends.push_back (at);
                    break;
                default:
                    break;
                }

            auto press = drawAction (draw, Kind::pressAfterLoad);
            size_t at = (size_t)draw.between (0, (int)sequence.actions.size());
            if (! sends.empty() && draw.chance (50))
            {
                at = sends[(size_t)draw.between (0, (int)sends.size() - 1)];
                press.waitMs = 0;
            }
            sequence.actions.insert (sequence.actions.begin() + (long)at, press);
        }

    // Half the plug-ins that follow a pulled cable (or a pedal fallen silent for good) are followed by the check that
    // the program opens the pedal again.
    insertAfterSomeReopenings (Kind::expectOpen, 50);

    // The actions below are drawn after all the others, so that a seed draws the same other actions with them.
    const auto positionsOf = [&] (std::initializer_list<Kind> kinds)
    {
        std::vector<size_t> found;
        for (size_t at = 0; at < sequence.actions.size(); ++at)
            if (std::find (kinds.begin(), kinds.end(), sequence.actions[at].kind) != kinds.end())
                found.push_back (at);
        return found;
    };

    // Now and then the pedal misses the program's question of which patch it is on. A B1on is asked before each write
    // to another patch than the shown one and polled with it, so half the time the miss is armed right before the user
    // writes a row; a G3n is asked only as it opens, so there it is armed right before a plug-in when there is one.
    if (draw.chance (30))
    {
        const auto before = sequence.setup.model == "B1on"
                                ? positionsOf ({ Kind::renameRow, Kind::renameOther, Kind::dragRow, Kind::apply,
                                                 Kind::paste, Kind::dropFile, Kind::clickRow })
                                : positionsOf ({ Kind::plugIn });
        auto missed = drawAction (draw, Kind::silentQuestion);
        size_t at = (size_t)draw.between (0, (int)sequence.actions.size());
        if (! before.empty() && (sequence.setup.model != "B1on" || draw.chance (50)))
        {
            at = before[(size_t)draw.between (0, (int)before.size() - 1)];
            missed.waitMs = 0;
        }
        sequence.actions.insert (sequence.actions.begin() + (long)at, missed);
    }

    // Now and then the pedal takes a store but its answer is lost: half the time armed right before an action that
    // stores (Apply, an answer to a question, a rename in place, a drag), else anywhere.
    if (draw.chance (25))
    {
        const auto stores = positionsOf ({ Kind::apply, Kind::answer, Kind::renameRow, Kind::renameRowEnd,
                                           Kind::dragRow });
        auto lost = drawAction (draw, Kind::lostStoreAnswer);
        size_t at = (size_t)draw.between (0, (int)sequence.actions.size());
        if (! stores.empty() && draw.chance (50))
        {
            at = stores[(size_t)draw.between (0, (int)stores.size() - 1)];
            lost.waitMs = 0;
        }
        sequence.actions.insert (sequence.actions.begin() + (long)at, lost);
    }

    // Now and then the player presses a footswitch as the program writes to a pedal it has just opened again: armed
    // at once after a plug-in that follows a pulled cable (or a pedal fallen silent for good).
    insertAfterSomeReopenings (Kind::pressAfterReopen, 40);

    // Now and then the user restores the walk's backup, which writes every cell of the pedal: on a pedal quick enough
    // to write them all within a minute or so. The actions after it land while it runs; about half the time the
    // player acts on the pedal soon after it starts: a footswitch, a knob, or the cable pulled (and mostly plugged in
    // again).
    if (sequence.setup.latencyMs <= 120 && draw.chance (20))
    {
        size_t at = (size_t)draw.between (0, (int)sequence.actions.size());
        auto restore = drawAction (draw, Kind::restoreBackup);
        // Anywhere in the run: its start, a cell's selection, its load or its store.
        restore.waitMs = draw.between (0, 6000);
        sequence.actions.insert (sequence.actions.begin() + (long)at++, restore);
        if (draw.chance (50))
        {
            const auto pick = draw.between (0, 2);
            const auto kind = pick == 0 ? Kind::footswitch : pick == 1 ? Kind::pedalKnob : Kind::unplug;
            sequence.actions.insert (sequence.actions.begin() + (long)at++, drawAction (draw, kind));
            if (kind == Kind::unplug && draw.chance (70))
                sequence.actions.insert (sequence.actions.begin() + (long)at, drawAction (draw, Kind::plugIn));
        }
    }

    // Now and then the player steps on the pedal to another patch and back. Half the time right after a user action
    // that may ask about leaving an edited patch (a click, Prev or Next, a drag, a file dropped, the close button),
    // so that the steps come while the question is on screen; else anywhere.
    if (draw.chance (30))
    {
        const auto asking =
            positionsOf ({ Kind::clickRow, Kind::prev, Kind::next, Kind::dragRow, Kind::dropFile, Kind::close });
        auto steps = drawAction (draw, Kind::awayAndBack);
        size_t at = (size_t)draw.between (0, (int)sequence.actions.size());
        if (! asking.empty() && draw.chance (50))
            at = asking[(size_t)draw.between (0, (int)asking.size() - 1)] + 1;
        sequence.actions.insert (sequence.actions.begin() + (long)at, steps);
    }

    // Now and then the player presses a footswitch again on the heels of something else. Half the time armed right
    // before a press of the player's: the second press comes a few milliseconds after the first, as the program hears
    // of it, or (half of those) a few milliseconds after the program's read of the patch pressed (or of the patch
    // left). Else right before an action that makes the program select or load a patch (a click, Prev or Next, a
    // knob, Revert), or anywhere, for whatever the program next loads, selects or reads.
    if (draw.chance (35))
        for (int presses = draw.between (1, 2); presses > 0; --presses)
        {
            auto again = drawAction (draw, Kind::pressAgain);
            const auto pressed = positionsOf ({ Kind::footswitch });
            const auto loading = positionsOf ({ Kind::clickRow, Kind::prev, Kind::next, Kind::knob, Kind::revert });
            size_t at = (size_t)draw.between (0, (int)sequence.actions.size());
            if (! pressed.empty() && draw.chance (50))
            {
                at = pressed[(size_t)draw.between (0, (int)pressed.size() - 1)];
                again.waitMs = 0;
            }
            else if (! loading.empty() && draw.chance (50))
            {
                at = loading[(size_t)draw.between (0, (int)loading.size() - 1)];
                again.waitMs = 0;
            }
            sequence.actions.insert (sequence.actions.begin() + (long)at, again);
        }

    // Now and then a pedal plugged in again misses a question of which patch it is on, or the selection the program
    // sends it as it opens it, or both: armed with the cable still out, right before a plug-in that follows a pulled
    // cable (or a pedal fallen silent for good). A sequence with no such plug-in now and then gets one of its own: the
    // cable pulled somewhere, the misses armed and the pedal plugged in again, busy as it starts half the time, and
    // half the time the player chooses a patch on it at once, so that the program finds it on another patch than the
    // one it had open.
    if (const auto at = reopenings(); ! at.empty())
    {
        size_t inserted = 0;
        for (auto plugIn : at)
            if (draw.chance (50))
            {
                auto missed = drawAction (draw, Kind::missedAtOpening);
                missed.waitMs = 0;
                sequence.actions.insert (sequence.actions.begin() + (long)(plugIn + inserted), missed);
                ++inserted;
            }
    }
    else if (draw.chance (25))
    {
        auto missed = drawAction (draw, Kind::missedAtOpening);
        missed.waitMs = 0;
        auto plugIn = drawAction (draw, Kind::plugIn);
        plugIn.a = draw.chance (50) ? draw.between (1100, 3000) : 0;
        std::vector<Action> steps{ drawAction (draw, Kind::unplug), missed, plugIn };
        if (draw.chance (50))
        {
            steps.back().waitMs = 0;
            steps.push_back (drawAction (draw, Kind::footswitch));
        }
        const auto where = draw.between (0, (int)sequence.actions.size());
        sequence.actions.insert (sequence.actions.begin() + where, steps.begin(), steps.end());
    }

    return sequence;
}

/** The stores the walk made the pedal refuse or leave unanswered, and whether the user was told of each. The pedal
    holds one armed failure at a time, which the next patch write meets (the pedal's own store on leaving does not):
    arming again before a write came replaces it, and a failure that met a write was told when a box came after it
    was armed. Several may meet their writes between two checks, each told by a box of its own time. */
class StoreFaults
{
public:
    /** The walk arms a failure; failedNow: the pedal's count of failed writes so far, boxesNow: the boxes the
        program has shown so far. */
    void arm (int failedNow, int boxesNow, bool silent)
    {
        if (! armed.empty() && armed.back().failedBefore == failedNow)
            armed.pop_back(); // no write met it: the new one takes its place
        armed.push_back ({ failedNow, boxesNow, silent });
    }

    /** At a check: the failures that met a write and that no box followed (true for one left unanswered, false
        for one refused). Those that met a write are settled; one still armed waits for its write. */
    std::vector<bool> takeUntold (int failedNow, int boxesNow)
    {
        std::vector<bool> untold;
        std::vector<Armed> waiting;
        for (auto& fault : armed)
        {
            if (failedNow <= fault.failedBefore)
                waiting.push_back (fault);
            else if (boxesNow <= fault.boxesBefore)
                untold.push_back (fault.silent);
        }
        armed = std::move (waiting);
        return untold;
    }

private:
    struct Armed
    {
        int failedBefore, boxesBefore;
        bool silent;
    };
    std::vector<Armed> armed;
};

/** The cell of the pedal's memory that holds an edit the user kept (by Apply, Save or Yes), or one of the later
    edits kept over it; -1 when none does. kept: the edit first, then the later ones. Without a move the edit is
    where it was kept; after a row was dragged onto another, the move takes the patch, with the edit it holds, to
    another cell, so any cell may hold it. */
template <typename Image>
int cellHoldingKeptEdit (const std::vector<Image>& memory, int keptIn, const std::vector<Image>& kept, bool moved)
{
    const auto holds = [&] (size_t cell) { return std::find (kept.begin(), kept.end(), memory[cell]) != kept.end(); };

    if (keptIn >= 0 && (size_t)keptIn < memory.size() && holds ((size_t)keptIn))
        return keptIn;

    if (moved)
        for (size_t cell = 0; cell < memory.size(); ++cell)
            if (holds (cell))
                return (int)cell;

    return -1;
}

/** The later edits of a patch whose edit the user kept (by Apply, Save or Yes): stored over the kept edit by the
    pedal on leaving, by auto-save, or by a pedal that keeps whatever its edit buffer receives, each is what the
    user kept last. The patch the cell held before the keep is no such edit (stored again, it is the kept edit
    lost), unless the user brought it back by an edit of their own in the window, such as a knob turned back to
    where it was: the window then showed it, modified, after the user's edit. */
template <typename Image> class LaterEdits
{
public:
    /** keptEdit: the edit kept; heldBeforeKeep: what its cell held before. */
    LaterEdits (Image keptEdit, Image heldBeforeKeep)
        : kept (std::move (keptEdit)),
          heldBefore (std::move (heldBeforeKeep))
    {
    }

    /** An image that may now be stored in the cell. */
    void allow (const Image& image)
    {
        if (image != kept && ! contains (later, image) && (image != heldBefore || contains (shownAfterUserEdit, image)))
            later.push_back (image);
    }

    /** The user edited the patch in the window since the keep. */
    void noteUserEdit() { userEdited = true; }

    /** The window shows the patch, modified, as it stands now. Once the user edited it there, what it shows is
        their edit, whatever image it is. */
    void noteShown (const Image& image)
    {
        if (userEdited && ! contains (shownAfterUserEdit, image))
            shownAfterUserEdit.push_back (image);
    }

    /** The images that stand for the kept edit in a cell: the edit first, then the later ones. */
    std::vector<Image> standing() const
    {
        auto images = later;
        images.insert (images.begin(), kept);
        return images;
    }

private:
    static bool contains (const std::vector<Image>& images, const Image& image)
    {
        return std::find (images.begin(), images.end(), image) != images.end();
    }

    Image kept, heldBefore;
    std::vector<Image> later, shownAfterUserEdit;
    bool userEdited = false;
};

/** What each cell may come to hold by the user's own doing: every patch it held at a look, and the patches the
    user made of it while it was shown (a knob, a name or a paste in the window, a knob on the pedal), with the
    steps between them no look saw: an image a few bytes away from one of the cell's own, once the user edited
    it. Anything else a cell takes without a move is nobody's edit of it: another cell's edit loaded into the
    wrong edit buffer, say. Patches that differ only in a few bytes (two empty patches of the same name length)
    cannot be told apart this way. */
template <typename Image> class OwnPatches
{
public:
    /** How many bytes a step of the user's edits may change: a knob's value, or a name typed. */
    static constexpr size_t nearBytes = 16;

    /** The cells as the walk first sees them: no edits yet. */
    void reset (const std::vector<Image>& held)
    {
        own.assign (held.size(), {});
        edited.assign (held.size(), false);
        discarded.assign (held.size(), {});
        settle (held, held, false);
    }

    /** The user made image of the cell while it was shown. */
    void edit (int cell, const Image& image)
    {
        if (! inside (cell))
            return;
        edited[(size_t)cell] = true;
        auto& given = discarded[(size_t)cell];
        given.erase (std::remove (given.begin(), given.end(), image), given.end());
        add ((size_t)cell, image);
    }

    /** The user discarded image, an edit of the cell, as they left it: it is none of the cell's own any more,
        until they make it again. */
    void discard (int cell, const Image& image)
    {
        if (! inside (cell))
            return;
        auto& patches = own[(size_t)cell];
        patches.erase (std::remove (patches.begin(), patches.end(), image), patches.end());
        if (std::find (discarded[(size_t)cell].begin(), discarded[(size_t)cell].end(), image) ==
            discarded[(size_t)cell].end())
            discarded[(size_t)cell].push_back (image);
    }

    /** A look saw image as the cell's edit (in the window, or in the pedal's edit buffer on the cell): kept as
        one of the cell's own when it is a step from one of them, unless the user discarded it. */
    void seen (int cell, const Image& image)
    {
        if (inside (cell) && edited[(size_t)cell] && ! isDiscarded ((size_t)cell, image) &&
            isStepOf ((size_t)cell, image))
            add ((size_t)cell, image);
    }

    /** True when the image is the cell's own: one it held at a look, one the user made of it, or a step from
        one of those after the user edited it; never an edit the user discarded and did not make again. */
    bool holds (int cell, const Image& image) const
    {
        if (! inside (cell) || isDiscarded ((size_t)cell, image))
            return false;
        const auto& patches = own[(size_t)cell];
        if (std::find (patches.begin(), patches.end(), image) != patches.end())
            return true;
        return edited[(size_t)cell] && isStepOf ((size_t)cell, image);
    }

    bool isEdited (int cell) const { return inside (cell) && edited[(size_t)cell]; }

    /** True when the user discarded image as an edit of the cell and has not made it again. */
    bool wasDiscarded (int cell, const Image& image) const
    {
        return inside (cell) && isDiscarded ((size_t)cell, image);
    }

    /** At a look the cells hold now; before: what they held at the look before. When rows were dragged since,
        each cell's own patches go where its patch went (found by its bytes), so that they follow the move. */
    void settle (const std::vector<Image>& before, const std::vector<Image>& now, bool moved)
    {
        if (moved && before.size() == own.size() && now.size() == own.size())
        {
            const auto oldOwn = own;
            const auto oldEdited = edited;
            for (size_t cell = 0; cell < now.size(); ++cell)
            {
                // Its own cell first: a patch that did not move keeps its history.
                long from = -1;
                for (size_t k = 0; k < now.size() && from < 0; ++k)
                {
                    const auto c = (cell + k) % now.size();
                    if (before[c] == now[cell] ||
                        std::find (oldOwn[c].begin(), oldOwn[c].end(), now[cell]) != oldOwn[c].end())
                        from = (long)c;
                }
                own[cell] = from >= 0 ? oldOwn[(size_t)from] : std::vector<Image>{};
                edited[cell] = from >= 0 && oldEdited[(size_t)from];
            }
            // The discarded edits stayed behind with the edit buffer of the patch they were made of.
            discarded.assign (own.size(), {});
        }
        for (size_t cell = 0; cell < now.size() && cell < own.size(); ++cell)
            add (cell, now[cell]);
    }

private:
    bool inside (int cell) const { return cell >= 0 && (size_t)cell < own.size(); }

    bool isDiscarded (size_t cell, const Image& image) const
    {
        return std::find (discarded[cell].begin(), discarded[cell].end(), image) != discarded[cell].end();
    }

    void add (size_t cell, const Image& image)
    {
        auto& patches = own[cell];
        if (std::find (patches.begin(), patches.end(), image) == patches.end())
            patches.push_back (image);
    }

    bool isStepOf (size_t cell, const Image& image) const
    {
        for (const auto& patch : own[cell])
        {
            if (patch.size() != image.size())
                continue;
            size_t differ = 0;
            for (size_t at = 0; at < patch.size() && differ <= nearBytes; ++at)
                differ += patch[at] != image[at] ? 1 : 0;
            if (differ <= nearBytes)
                return true;
        }
        return false;
    }

    std::vector<std::vector<Image>> own, discarded;
    std::vector<bool> edited;
};

/** A patch in the program's copy of a cell, as a rename of a row in the list sees it: its bytes and its name. */
template <typename Image> struct NamedPatch
{
    Image image;
    std::string name;
};

/** Whether a name a cell holds is the name typed, perhaps cut to the length the pedal keeps: at least four
    letters, and the typed name begins with it, letter case aside. */
inline bool holdsTypedName (const std::string& held, const std::string& typed)
{
    const auto trim = [] (const std::string& text)
    {
        const auto first = text.find_first_not_of (' ');
        return first == std::string::npos ? std::string()
                                          : text.substr (first, text.find_last_not_of (' ') - first + 1);
    };
    const auto h = trim (held), t = trim (typed);
    if (h.size() < 4 || h.size() > t.size())
        return false;
    return std::equal (h.begin(), h.end(), t.begin(),
                       [] (char x, char y)
                       { return std::tolower ((unsigned char)x) == std::tolower ((unsigned char)y); });
}

/** The cells that took a name typed into a row of the list: those that hold the name now with a patch no cell
    held before the rename, wherever a move took it. A cell that held the name already (renamed so earlier, or a
    patch moved there since) took nothing, so the result stays empty until the rename has been applied: it is
    applied later, from the message loop. */
template <typename Image>
std::vector<int> cellsThatTookName (const std::vector<NamedPatch<Image>>& before,
                                    const std::vector<NamedPatch<Image>>& now, const std::string& typed)
{
    const auto heldBefore = [&] (const Image& image) {
        return std::any_of (before.begin(), before.end(),
                            [&] (const NamedPatch<Image>& p) { return p.image == image; });
    };

    std::vector<int> cells;
    for (size_t cell = 0; cell < now.size(); ++cell)
        if (holdsTypedName (now[cell].name, typed) && ! heldBefore (now[cell].image))
            cells.push_back ((int)cell);
    return cells;
}

/** The cells a box names in the sentence that says a patch "may be missing from the pedal": the patch's cell after
    an unanswered write of a move ("patch "Lead" (A3) may be missing …"), or the cells whose write went unconfirmed
    ("… written to patch 05 and 07: they may be missing …"). labels: the label of each cell, at its index. A quoted
    patch name is no label, whatever it holds; a box that says nothing of the kind names no cell. */
inline std::vector<int> cellsToldMissing (const std::string& text, const std::vector<std::string>& labels)
{
    static const std::string missing = "may be missing from the pedal";
    std::vector<int> cells;
    for (auto at = text.find (missing); at != std::string::npos; at = text.find (missing, at + missing.size()))
    {
        // The sentence that says it: from the end of the one before (a full stop and a space, or a line break).
        size_t begin = 0;
        for (size_t i = at; i > 0; --i)
            if (text[i - 1] == '\n' || (text[i - 1] == ' ' && i >= 2 && text[i - 2] == '.'))
            {
                begin = i;
                break;
            }

        std::string word;
        bool quoted = false;
        const auto take = [&]
        {
            for (size_t cell = 0; cell < labels.size() && ! word.empty(); ++cell)
                if (labels[cell] == word && std::find (cells.begin(), cells.end(), (int)cell) == cells.end())
                    cells.push_back ((int)cell);
            word.clear();
        };
        for (size_t i = begin; i < at; ++i)
        {
            const auto c = text[i];
            if (c == '"')
            {
                word.clear();
                quoted = ! quoted;
            }
            else if (! quoted && std::isalnum ((unsigned char)c))
                word += c;
            else if (! quoted)
                take();
        }
        take();
    }
    return cells;
}

/** The cells a box names as perhaps still holding changes the user discarded: the pedal did not confirm that it
    took the patch back as stored. The cell is the label in brackets just before the words that say so (a patch
    name in quotes may hold brackets of its own, the label never does). */
inline std::vector<int> cellsToldStillHoldingDiscarded (const std::string& text, const std::vector<std::string>& labels)
{
    static const std::string marker = ") back as stored: the patch may still hold the changes that were discarded";
    std::vector<int> cells;
    for (auto at = text.find (marker); at != std::string::npos; at = text.find (marker, at + marker.size()))
    {
        const auto open = text.rfind ('(', at);
        if (open == std::string::npos)
            continue;
        const auto label = text.substr (open + 1, at - open - 1);
        for (size_t cell = 0; cell < labels.size(); ++cell)
            if (labels[cell] == label && std::find (cells.begin(), cells.end(), (int)cell) == cells.end())
                cells.push_back ((int)cell);
    }
    return cells;
}

/** Makes a failing sequence shorter by leaving out runs of actions (halves, quarters, … single ones) while it
    still fails, until no run can go or the time is up. fails runs a sequence; a run that no longer fails keeps
    the actions. */
inline Sequence shrink (Sequence failing, const std::function<bool (const Sequence&)>& fails,
                        const std::function<bool()>& timeIsUp)
{
    for (size_t chunk = std::max<size_t> (1, failing.actions.size() / 2); chunk >= 1 && ! timeIsUp();)
    {
        bool shorter = false;

        for (size_t start = 0; start < failing.actions.size() && ! timeIsUp();)
        {
            auto candidate = failing;
            const auto end = std::min (candidate.actions.size(), start + chunk);
            candidate.actions.erase (candidate.actions.begin() + (long)start, candidate.actions.begin() + (long)end);

            if (fails (candidate))
            {
                failing = std::move (candidate);
                shorter = true;
            }
            else
            {
                start += chunk;
            }
        }

        if (! shorter)
        {
            if (chunk == 1)
                break;
            chunk /= 2;
        }
    }

    return failing;
}
} // namespace lifecycle
