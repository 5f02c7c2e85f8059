#include "zoom/online/PlimForumManager.h"

#include "cmn/app/AppServices.h"
#include "cmn/app/BinResManager.h"
#include "zoom/app/PlimStringEncryptor.h"

PlimForumManager::PlimForumManager (PlimDeviceManager* m)
    : manager (m)
{
    cmn::BinResManager::getImage (defaultAvatar, 61);
    loadStoredState();
}

PlimForumManager::~PlimForumManager() = default;

void PlimForumManager::loadStoredState()
{
    auto* services = cmn::AppServices::get();
    auto* stored = services != nullptr ? services->getSettings() : nullptr;

    if (stored == nullptr)
        return;

    auto& settings = *stored;
    rememberMe = settings.getBoolValue ("forum.remember.me", true);
    storedUser =
        PlimStringEncryptor (PlimStringEncryptor::getCredentialKey()).decrypt (settings.getValue ("forum.token1"));

    juce::MemoryOutputStream picture;

    if (juce::Base64::convertFromBase64 (picture, settings.getValue ("forum.avatar")) && picture.getDataSize() > 0)
        avatar = juce::ImageFileFormat::loadFrom (picture.getData(), picture.getDataSize());
}

void PlimForumManager::closeOpenForm()
{
    if (openForm != nullptr && openForm->isCurrentlyModal())
        openForm->exitModalState (0);
}
