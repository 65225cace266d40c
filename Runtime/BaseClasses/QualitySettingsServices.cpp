#include "Runtime/BaseClasses/QualitySettingsServices.h"

namespace
{
QualitySettingsServices s_Absent;
QualitySettingsServices* s_Services = &s_Absent;
} // namespace

QualitySettingsServices& GetQualitySettingsServices()
{
    return *s_Services;
}

void SetQualitySettingsServices(QualitySettingsServices* services)
{
    s_Services = services ? services : &s_Absent;
}
