#pragma once

#include <cstddef>

namespace qv::FactoryPresetBank
{

/** Number of factory presets embedded in the module. */
int count() noexcept;

/** Display name of preset i (0-based), e.g. "1-Classic Eighths"; nullptr when out of range. */
const char* name (int index) noexcept;

/** The preset's parameter state document; one 0 byte follows it. nullptr when out of range. */
const char* text (int index) noexcept;

/** Length of the text in bytes, without the terminating 0. */
std::size_t size (int index) noexcept;

} // namespace qv::FactoryPresetBank
