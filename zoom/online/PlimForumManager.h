#pragma once

#include "zoom/device/PlimDeviceManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The client of the forum service: the stored sign-in, the login state and the open forum form.
    It listens to the device manager and closes an open form when the pedal changes. The
    application creates it and registers it with the device manager. */
class PlimForumManager : public PlimDeviceManager::Listener
{
public:
    explicit PlimForumManager (PlimDeviceManager* manager);
    ~PlimForumManager() override;

    /** Reads "forum.remember.me", the stored user name and the avatar. */
    void loadStoredState();

    bool isRememberMe() const noexcept { return rememberMe; }
    bool isLoggedIn() const noexcept { return loggedIn; }
    /** Forgets the signed-in user (the stored credentials stay while "remember me" is on). */
    void logout() { loggedIn = false; }

    /** The avatar shown for the user: the stored picture, else the default one. */
    const juce::Image& getAvatar() const noexcept { return avatar.isValid() ? avatar : defaultAvatar; }

    /** The open forum form (none), closed with result 0 when the pedal changes. */
    void setOpenForm (juce::Component* form) { openForm = form; }

    void currentDeviceChanged() override { closeOpenForm(); }
    /** The signed-in user belongs to the pedal: closing it signs out. */
    void deviceClosed() override
    {
        logout();
        closeOpenForm();
    }

private:
    void closeOpenForm();

    PlimDeviceManager* manager;
    bool rememberMe = true;
    bool loggedIn = false;
    juce::String storedUser;
    juce::Image avatar, defaultAvatar;
    juce::Component::SafePointer<juce::Component> openForm;
};
