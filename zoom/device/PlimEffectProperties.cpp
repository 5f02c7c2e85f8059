/*
 * Defines the property record's defaulted constructor and destructor out of line.
 */
#include "zoom/device/PlimEffectProperties.h"

PlimEffectProperties::PlimEffectProperties() = default;

PlimEffectProperties::~PlimEffectProperties() = default;
