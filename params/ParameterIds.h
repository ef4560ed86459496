#pragma once

#include <array>
#include <string_view>

namespace qv
{

/** Parameter ID strings, one constant per parameter: ParamID::gateThreshold == "gateThreshold". */
namespace ParamID
{
#define QV_INT(id, name, lo, hi, def) inline constexpr const char* id = #id;
#define QV_BOOL(id, name, def) inline constexpr const char* id = #id;
#define QV_FLOAT(id, name, lo, hi, step, def) inline constexpr const char* id = #id;
#define QV_LOG(id, name, lo, hi, def) inline constexpr const char* id = #id;
#define QV_FOLLOW(id, name) inline constexpr const char* id = #id;
#include "ParameterList.def"
#undef QV_INT
#undef QV_BOOL
#undef QV_FLOAT
#undef QV_LOG
#undef QV_FOLLOW
} // namespace ParamID

/** Position of each parameter in creation order. */
enum class ParamIndex : int
{
#define QV_INT(id, name, lo, hi, def) id,
#define QV_BOOL(id, name, def) id,
#define QV_FLOAT(id, name, lo, hi, step, def) id,
#define QV_LOG(id, name, lo, hi, def) id,
#define QV_FOLLOW(id, name) id,
#include "ParameterList.def"
#undef QV_INT
#undef QV_BOOL
#undef QV_FLOAT
#undef QV_LOG
#undef QV_FOLLOW
    count
};

constexpr int numParameters = (int) ParamIndex::count;
static_assert (numParameters == 278);

enum class ParamKind
{
    intParam,
    boolParam,
    linearFloat,
    logFloat,
    follow
};

/** One row of the parameter table: what the layout builds and what tests check against. */
struct ParameterSpec
{
    const char* id;
    const char* name;
    ParamKind kind;
    float minValue;
    float maxValue;
    float step; // 0 for the log ranges and the choices
    float defaultValue;
};

inline constexpr std::array<ParameterSpec, numParameters> parameterSpecs { {
#define QV_INT(id, name, lo, hi, def) { #id, name, ParamKind::intParam, lo, hi, 1.0f, def },
#define QV_BOOL(id, name, def) { #id, name, ParamKind::boolParam, 0.0f, 1.0f, 1.0f, (def) ? 1.0f : 0.0f },
#define QV_FLOAT(id, name, lo, hi, step, def) { #id, name, ParamKind::linearFloat, lo, hi, step, def },
#define QV_LOG(id, name, lo, hi, def) { #id, name, ParamKind::logFloat, lo, hi, 0.0f, def },
#define QV_FOLLOW(id, name) { #id, name, ParamKind::follow, 0.0f, 2.0f, 1.0f, 0.0f },
#include "ParameterList.def"
#undef QV_INT
#undef QV_BOOL
#undef QV_FLOAT
#undef QV_LOG
#undef QV_FOLLOW
} };

/** Index of a parameter ID in creation order, or -1. */
inline int parameterIndex (std::string_view id) noexcept
{
    for (int i = 0; i < numParameters; ++i)
        if (id == parameterSpecs[(size_t) i].id)
            return i;
    return -1;
}

} // namespace qv
