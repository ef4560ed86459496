#pragma once

#include "KeywordRule.h"

#include <vector>

/** The generator's five keyword tables; each appends its rules to the list in table order. */
namespace KeywordRuleTables
{
void addTimingRules (std::vector<KeywordRule>& rules);
void addEffectRules (std::vector<KeywordRule>& rules);
void addIntensityRules (std::vector<KeywordRule>& rules);
void addGenreRules (std::vector<KeywordRule>& rules);
void addTextureRules (std::vector<KeywordRule>& rules);
} // namespace KeywordRuleTables
