#include "engine/ModuleChain.h"

#include <gtest/gtest.h>

#include <bit>
#include <vector>

namespace
{

/** Every setting of the module at a fraction of its range that moves with the row and the scene;
    a Range setting takes the setting before it (so the pair stands) in two scenes out of four, one
    after the other, and elsewhere another fraction (so the pair sweeps). */
template <typename M>
void applyScene (M& m, int scene)
{
    int row = 0;
    float previous = 0.0f;
    for (const auto& r : M::settingRows())
    {
        float fraction = (float) ((row * 5 + scene * 3) % 8) / 7.0f;
        if (juce::String (r.paramId).endsWith ("Range") && (scene + row / 2) % 4 < 2)
            fraction = previous;
        qv::storeSetting (m, r, r.minValue + fraction * (r.maxValue - r.minValue));
        previous = fraction;
        ++row;
    }
}

template <typename M>
class DynamicsRuns : public testing::Test
{
};

using DynamicsModules = testing::Types<qv::GateModule, qv::SidechainModule, qv::FadeModule, qv::TremoloModule,
                                       qv::VibratoModule>;
TYPED_TEST_SUITE (DynamicsRuns, DynamicsModules);

// Settings that jump between runs (ramps set off from rest, pairs that start or stop sweeping,
// the mix falling to nothing) give the same samples in runs as frame by frame.
TYPED_TEST (DynamicsRuns, SettingsMovedBetweenRunsMatchFrameByFrame)
{
    const int runLengths[] = { 64, 7, 33, 1, 64, 20, 2, 64 };
    for (const int follow : { qv::followStutter, qv::followRefresh })
        for (const int channels : { 1, 2 })
        {
            SCOPED_TRACE (testing::Message() << "follow " << follow << ", " << channels << " channels");
            auto byFrame = std::make_unique<TypeParam>(), byRun = std::make_unique<TypeParam>();
            for (auto* m : { byFrame.get(), byRun.get() })
            {
                applyScene (*m, 0);
                m->followMode = follow;
                m->prepare ({ 48000.0, 512, 2 });
            }

            juce::Random random (7);
            const int sliceLength = 1500, refreshPeriod = 4000;
            int pos = 0;
            // A scene lasts long enough (over 2400 frames) for the sidechain's ramps to come to rest.
            for (int r = 0; r < 800; ++r)
            {
                applyScene (*byFrame, r / 100);
                applyScene (*byRun, r / 100);
                const auto n = (size_t) runLengths[(size_t) r % std::size (runLengths)];
                std::vector<float[2]> frames (n), runFrames (n);
                std::vector<qv::FramePosition> positions (n);
                for (size_t k = 0; k < n; ++k, ++pos)
                {
                    for (int ch = 0; ch < 2; ++ch)
                        frames[k][ch] = runFrames[k][ch] = ch < channels ? random.nextFloat() * 2.0f - 1.0f : 0.0f;
                    positions[k] = qv::FramePosition::at (pos % sliceLength, sliceLength, pos % refreshPeriod,
                                                          refreshPeriod);
                }
                for (size_t k = 0; k < n; ++k)
                    byFrame->processFrame ({ frames[k], 0, channels }, positions[k]);
                qv::processFrames (*byRun, std::span (runFrames), std::span<const qv::FramePosition> (positions),
                                   channels);
                for (size_t k = 0; k < n; ++k)
                    for (int ch = 0; ch < channels; ++ch)
                        ASSERT_EQ (std::bit_cast<uint32_t> (runFrames[k][ch]), std::bit_cast<uint32_t> (frames[k][ch]))
                            << "run " << r << ", frame " << k << ", channel " << ch;
            }
        }
}

} // namespace
