#pragma once

#include "modules/BitcrusherModule.h"
#include "modules/ChorusModule.h"
#include "modules/CompressorModule.h"
#include "modules/DeesserModule.h"
#include "modules/DelayModule.h"
#include "modules/DistortionModule.h"
#include "modules/ExciterModule.h"
#include "modules/FadeModule.h"
#include "modules/FlangerModule.h"
#include "modules/GateModule.h"
#include "modules/HighPassModule.h"
#include "modules/LimiterModule.h"
#include "modules/LofiModule.h"
#include "modules/LowPassModule.h"
#include "modules/PhaserModule.h"
#include "modules/ReverbModule.h"
#include "modules/SaturationModule.h"
#include "modules/SidechainModule.h"
#include "modules/SpreadModule.h"
#include "modules/TapeSimModule.h"
#include "modules/TelephoneModule.h"
#include "modules/TremoloModule.h"
#include "modules/VibratoModule.h"
#include "modules/VinylModule.h"

#include <tuple>

namespace qv
{

/** The 24 FX modules in their fixed chain order: the order of processing, of the parameter
    layout and of the editor's pages. The limiter runs on whole blocks after the others. */
using ModuleChain = std::tuple<GateModule, SidechainModule, FadeModule, LowPassModule, HighPassModule, TelephoneModule,
                               SaturationModule, DistortionModule, ExciterModule, BitcrusherModule, LofiModule,
                               VinylModule, VibratoModule, TremoloModule, TapeSimModule, ChorusModule, FlangerModule,
                               PhaserModule, DeesserModule, DelayModule, ReverbModule, SpreadModule, CompressorModule,
                               LimiterModule>;

constexpr int numModules = (int) std::tuple_size_v<ModuleChain>;
static_assert (numModules == 24);

template <typename T, typename Tuple>
struct ChainIndex;

template <typename T, typename... Rest>
struct ChainIndex<T, std::tuple<T, Rest...>>
{
    static constexpr int value = 0;
};

template <typename T, typename First, typename... Rest>
struct ChainIndex<T, std::tuple<First, Rest...>>
{
    static constexpr int value = 1 + ChainIndex<T, std::tuple<Rest...>>::value;
};

/** Position of module type M in the chain. */
template <typename M>
constexpr int chainIndex = ChainIndex<M, ModuleChain>::value;

/** Calls f (std::type_identity<M>{}) for every module type in chain order. */
template <typename F>
constexpr void forEachModuleType (F&& f)
{
    [&]<typename... Ms> (std::type_identity<std::tuple<Ms...>>) { (f (std::type_identity<Ms> {}), ...); }(
        std::type_identity<ModuleChain> {});
}

} // namespace qv
