#include "Runtime/Misc/DisplayServices.h"

DisplayServices& GetDisplayServices()
{
    static DisplayServices services;
    return services;
}
