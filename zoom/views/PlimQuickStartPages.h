/*
 * Declares one class for each guide page, all built on a shared base that takes a hint and a
 * picture id. The classes add nothing but a default constructor, so the wizard can create a page
 * without knowing its content. A new page also needs an entry in PlimQuickStartWizard::addPages to
 * be shown.
 */
#pragma once

#include "cmn/app/QuickStartWizardPage.h"

/** A page of the product's guides: one hint and one embedded picture. */
class PlimQuickStartPage : public cmn::QuickStartWizardPage
{
protected:
    /* Protected, so that a page is made only through a derived class that fixes its hint and
       picture. */
    PlimQuickStartPage (const juce::String& hint, int pictureId);
};

class PlimSelectPatchPage : public PlimQuickStartPage
{
public:
    PlimSelectPatchPage();
};

class PlimEditNamePage : public PlimQuickStartPage
{
public:
    PlimEditNamePage();
};

class PlimAddEffectPage : public PlimQuickStartPage
{
public:
    PlimAddEffectPage();
};

class PlimPlacementEffectsPage : public PlimQuickStartPage
{
public:
    PlimPlacementEffectsPage();
};

class PlimRemoveEffectPage : public PlimQuickStartPage
{
public:
    PlimRemoveEffectPage();
};

class PlimOnOffEffectPage : public PlimQuickStartPage
{
public:
    PlimOnOffEffectPage();
};

class PlimEffectSettingsPage : public PlimQuickStartPage
{
public:
    PlimEffectSettingsPage();
};

class PlimOnlineChooseTopicPage : public PlimQuickStartPage
{
public:
    PlimOnlineChooseTopicPage();
};

class PlimOnlinePatchPanelPage : public PlimQuickStartPage
{
public:
    PlimOnlinePatchPanelPage();
};

class PlimOnlineSoundCheckPage : public PlimQuickStartPage
{
public:
    PlimOnlineSoundCheckPage();
};

class PlimOnlineLoadToDevicePage : public PlimQuickStartPage
{
public:
    PlimOnlineLoadToDevicePage();
};

class PlimOnlineReturnToEditorPage : public PlimQuickStartPage
{
public:
    PlimOnlineReturnToEditorPage();
};
