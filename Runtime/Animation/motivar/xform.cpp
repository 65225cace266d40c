/*
 * Builds arrays of transforms in an allocator's memory by passing count and alignment to its
 * default-constructing call.
 */
#include "Runtime/Animation/motivar/xform.h"

#include "Runtime/Animation/motivar/Allocator.h"

namespace motivar
{
namespace memory
{
xform* ConstructXformArray(Allocator& allocator, uint32_t count, size_t alignment)
{
    return allocator.ConstructDefaultArray<xform>(count, alignment);
}
} // namespace memory
} // namespace motivar
