#include "FactoryPresetBank.h"

// Placeholder until the generated bank lands: no presets.
namespace qv::FactoryPresetBank
{

int count() noexcept
{
    return 0;
}

const char* name (int) noexcept
{
    return nullptr;
}

const char* text (int) noexcept
{
    return nullptr;
}

std::size_t size (int) noexcept
{
    return 0;
}

} // namespace qv::FactoryPresetBank
