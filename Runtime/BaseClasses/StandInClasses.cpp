#include "Runtime/BaseClasses/StandInClasses.h"

#include <map>
#include <string>

namespace
{
struct StandInDescription
{
    std::string name;
    int baseClassID;
    bool isAbstract;
    int size;
    ObjectFactoryFunction* factory;
};

std::map<int, StandInDescription>& StandIns()
{
    // Built on first use, so it does not depend on static initialisation order.
    static std::map<int, StandInDescription> standIns;
    return standIns;
}
} // namespace

void RegisterStandInClass(int classID, const char* name, int baseClassID, bool isAbstract, int size,
                          ObjectFactoryFunction* factory, ClassRegistrationCallback* initialize)
{
    StandIns()[classID] = StandInDescription{name, baseClassID, isAbstract, size, factory};
    RegisterClassCallbacks(classID, initialize, nullptr, nullptr, nullptr);
}

void InitializeStandInClass(int classID)
{
    std::map<int, StandInDescription>::iterator found = StandIns().find(classID);
    // An unknown ID or an existing record ends here, so repeated calls do nothing.
    if (found == StandIns().end() || Object::ClassIDToRTTI(classID))
        return;
    const StandInDescription& description = found->second;
    EnsureClassRegisteredByID(description.baseClassID);
    Object::InitializeClass(classID, description.baseClassID, description.name.c_str(), description.size,
                            description.factory, description.isAbstract);
}
