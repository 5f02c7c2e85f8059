#pragma once

#include "cmn/app/AppBase.h"
#include "cmn/app/AppBaseServices.h"

namespace kz::test
{
/** The framework's application object standing in for the product's in tests below the
    application: the product's recent-file categories, settings under the test's config home, and
    installed as the program's services while it exists. Its message boxes go through
    cmn::MessageBoxPresenter, as the program's do. */
class TestApplication : public cmn::AppBase
{
public:
    TestApplication()
    {
        registerInstance (this);
        registerRecentCategory ("backup");
        registerRecentCategory ("preset");
    }

    ~TestApplication() override { registerInstance (nullptr); }

    juce::String getContactUrl() const override { return {}; }

private:
    cmn::AppBaseServices services{ *this };
    cmn::ScopedAppServices installed{ services };
};
} // namespace kz::test
