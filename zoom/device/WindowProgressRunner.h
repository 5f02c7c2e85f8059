#pragma once

#include "zoom/device/ProgressRunner.h"

/** Runs jobs behind the framework's modal progress window (a bar and a cancel button). */
class WindowProgressRunner : public ProgressRunner
{
public:
    /** Shows the window, starts the worker and returns; the window deletes itself when done. */
    void launch (Job job) override;
};
