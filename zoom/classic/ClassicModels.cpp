/*
 * Turns a family id into a new device object of the matching classic pedal class: the registry row
 * found for the id names the model, and the model picks the class.
 */
#include "zoom/classic/ClassicModels.h"

#include "zoom/classic/ZoomB1Xon.h"
#include "zoom/classic/ZoomB1on.h"
#include "zoom/classic/ZoomG1Xon.h"
#include "zoom/classic/ZoomG1Xon_K.h"
#include "zoom/classic/ZoomG1on.h"
#include "zoom/classic/ZoomG1on_AK.h"
#include "zoom/classic/ZoomMs50g.h"
#include "zoom/classic/ZoomMs60b.h"
#include "zoom/classic/ZoomMs70cdr.h"

namespace zoom
{
// The caller gets a null pointer, not an exception, when no class fits, so it must test the
// result. The family id only steers the choice: the constructors receive just the manager and the
// name.
std::shared_ptr<PlimDevice> createClassicModel (PlimDeviceManager* manager, int familyId, const juce::String& name)
{
    const auto* row = PlimModelRecord::findByIdentity (familyId, PlimModelRecord::anySubType);

    if (row == nullptr)
        return nullptr;

    switch (row->getModel())
    {
    case PlimModel::Ms50g:
        return std::make_shared<ZoomMs50g> (manager, name);
    case PlimModel::Ms60b:
        return std::make_shared<ZoomMs60b> (manager, name);
    case PlimModel::Ms70cdr:
        return std::make_shared<ZoomMs70cdr> (manager, name);
    case PlimModel::G1on:
        return std::make_shared<ZoomG1on> (manager, name);
    case PlimModel::G1Xon:
        return std::make_shared<ZoomG1Xon> (manager, name);
    case PlimModel::B1on:
        return std::make_shared<ZoomB1on> (manager, name);
    case PlimModel::B1Xon:
        return std::make_shared<ZoomB1Xon> (manager, name);
    case PlimModel::G1onAK:
        return std::make_shared<ZoomG1on_AK> (manager, name);
    case PlimModel::G1XonK:
        return std::make_shared<ZoomG1Xon_K> (manager, name);
    // A registry row alone is not enough: a family whose model has no case above also ends in
    // null, so a new classic model needs its own case here.
    default:
        return nullptr;
    }
}
} // namespace zoom
