/*
 * Maps label numbers to printable names through a table generated from the enum's own list.
 */
#include "Runtime/Utilities/MemoryLabels.h"

namespace
{
// Order must mirror the enum: index 2 gives "NewDelete", index 87 "DefaultTemp".
const char* const kLabelNames[kMemLabelCount] = {
#define MIREL_LABEL_NAME(name) #name,
    MIREL_MEMORY_LABELS(MIREL_LABEL_NAME)
#undef MIREL_LABEL_NAME
    "MemLabelSeperator",
#define MIREL_LABEL_TEMP_NAME(name) #name "Temp",
    MIREL_MEMORY_LABELS(MIREL_LABEL_TEMP_NAME)
#undef MIREL_LABEL_TEMP_NAME
};
} // namespace

const char* GetMemoryLabelName(int label)
{
    if (label < 0 || label >= kMemLabelCount)
        return "Custom";
    return kLabelNames[label];
}
