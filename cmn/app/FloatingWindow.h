#pragma once

namespace cmn
{
/** The registry of the program's floating windows, hidden while the program is in the
    background and shown again when it returns. */
class FloatingWindow
{
public:
    /** Shows every registered floating window again. */
    static void showAll();
    /** Hides every registered floating window. */
    static void hideAll();
};
} // namespace cmn
