#pragma once

#include "cmn/core/FileURL.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** One open or save dialog as the file manager asks for it. */
struct FileDialogRequest
{
    /** True for an open dialog ("Open file"), false for a save dialog ("Save file", which warns
        before overwriting). */
    bool forOpening = true;
    /** The window title. */
    juce::String title;
    /** Description and pattern lists separated by "|", patterns separated by ";", ending in "|". */
    juce::String filters;
    /** The folder, or the folder with the proposed file name, the dialog starts at. */
    juce::File initialFile;

    /** Every pattern of the filter text, in order and without repeats. */
    juce::StringArray getPatterns() const;
};

/** Shows the file dialogs. The file manager's dialogs all go through the current presenter, so tests
    can replace it and answer in place of the user. Message thread only. */
class FileDialogPresenter
{
public:
    /** Receives the chosen file; an empty URL means the user cancelled. */
    using Callback = std::function<void (const cmn::FileURL& chosen)>;

    virtual ~FileDialogPresenter() = default;

    /** Shows the dialog and returns; the callback runs once when it closes, chosen or not. */
    virtual void browse (const FileDialogRequest& request, Callback callback) = 0;

    /** The presenter in use (the system's file dialog unless replaced). */
    static FileDialogPresenter& get();
    /** Replaces the presenter; none brings back the system's file dialog. */
    static void set (std::shared_ptr<FileDialogPresenter> presenter);
};

/** The system's file dialog (juce::FileChooser). It keeps the last dialog until the next one. */
class NativeFileDialogPresenter : public FileDialogPresenter
{
public:
    void browse (const FileDialogRequest& request, Callback callback) override;
    /** Lets the last dialog go. */
    void release() { chooser.reset(); }

private:
    std::unique_ptr<juce::FileChooser> chooser;
};
