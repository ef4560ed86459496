#include "TestHelpers.h"

#include "core/ParameterIds.h"
#include "core/ParameterLayout.h"

#include <gtest/gtest.h>

namespace
{

TEST (ParameterSet, HasAll278InCreationOrder)
{
    HLQuaverraAudioProcessor p;
    const auto& params = p.getParameters();
    ASSERT_EQ (params.size(), 278);
    for (int i = 0; i < params.size(); ++i)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (ranged->getParameterID(), juce::String (qv::parameterSpecs[(size_t) i].id));
    }
}

} // namespace
