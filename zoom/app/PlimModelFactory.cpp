#include "zoom/app/PlimModelFactory.h"

#include "zoom/classic/ClassicModels.h"
#include "zoom/device/PlimHrdwDeviceManager.h"
#include "zoom/device/PlimModelRecord.h"
#include "zoom/zxn/ZxNModels.h"

std::shared_ptr<PlimDevice> PlimModelFactory::create (PlimHrdwDeviceManager& manager, int familyId, int subType,
                                                      const juce::String& name)
{
    // The ZxN family tells its models apart by sub-type, the classic families by family id alone.
    if (familyId == PlimModelRecord::zxnFamilyId)
        return createZxNModel (&manager, subType, name);

    return zoom::createClassicModel (&manager, familyId, name);
}
