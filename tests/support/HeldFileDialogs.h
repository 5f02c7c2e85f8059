#pragma once

#include "zoom/device/FileDialogPresenter.h"

#include <vector>

namespace kz::test
{
/** Keeps the file dialogs the program asks for, unanswered until the test answers them as the user
    would (through the kept callbacks, in order). */
struct HeldFileDialogs : FileDialogPresenter
{
    void browse (const FileDialogRequest& request, Callback callback) override
    {
        requests.push_back (request);
        callbacks.push_back (std::move (callback));
    }

    std::vector<FileDialogRequest> requests;
    std::vector<Callback> callbacks;
};
} // namespace kz::test
