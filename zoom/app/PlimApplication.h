#pragma once

#include "cmn/app/Application.h"
#include "zoom/app/PlimMain.h"

/** The framework application of the product: creates and finally deletes PlimMain. */
class PlimApplication : public cmn::Application
{
public:
    PlimApplication() = default;
    ~PlimApplication() override { PlimMain::deleteInstance(); }

    cmn::AppBase* getAppObject() override { return PlimMain::getInstance(); }
};
