#pragma once

#include "ChannelLanes.h"
#include "FastTan.h"

#include <bit>
#include <cstdint>

namespace qv
{

/** fastTan in four lanes at once, each lane with the bits fastTan gives it: the same argument
    reduction and fdlibm kernel, every branch of the kernel taken lane by lane through selects.
    A filter design for two channels and two frames needs four tangents, and one pass through the
    kernel costs about what one scalar tangent costs. Angles outside the kernel's range (and the
    rare ones within 2^-13 of pi/4) fall back to fastTan lane by lane. */
inline FloatLanes fastTanLanes (FloatLanes angle) noexcept
{
    constexpr float pio4 = 7.8539812565e-01f, pio4lo = 3.7748947079e-08f;
    constexpr float t0 = 3.3333334327e-01f, t1 = 1.3333334029e-01f, t2 = 5.3968254477e-02f,
                    t3 = 2.1869488060e-02f, t4 = 8.8632395491e-03f, t5 = 3.5920790397e-03f,
                    t6 = 1.4562094584e-03f, t7 = 5.8804126456e-04f, t8 = 2.4646313977e-04f,
                    t9 = 7.8179444245e-05f, t10 = 7.1407252108e-05f, t11 = -1.8558637748e-05f,
                    t12 = 2.5907305826e-05f;
    const auto fallBack = [angle] {
        return FloatLanes { fastTan (angle[0]), fastTan (angle[1]), fastTan (angle[2]), fastTan (angle[3]) };
    };
    const auto bits = [] (FloatLanes v) { return (IntLanes) v; };
    const auto toFloat = [] (IntLanes v) { return (FloatLanes) v; };

    const LaneMask inRange = (angle >= 0x1p-13f) & (angle < 1.5f);
    if (! (inRange[0] & inRange[1] & inRange[2] & inRange[3]))
        return fallBack();

    // Above pi/4: one quarter turn back, split into a float head and tail, and the kernel's
    // -1 / tan branch.
    const LaneMask reduce = bits (angle) > std::bit_cast<std::int32_t> (0x3f490fda);
    FloatLanes x = angle, y {};
    if (reduce[0] | reduce[1] | reduce[2] | reduce[3])
    {
        constexpr double halfPi = 1.5707963267948966;
        FloatLanes heads, tails;
        for (int i = 0; i < 4; ++i)
        {
            const double reduced = (double) angle[i] - halfPi;
            const float head = (float) reduced;
            heads[i] = head;
            tails[i] = (float) (reduced - (double) head);
        }
        x = lanes::select (reduce, heads, angle);
        y = lanes::select (reduce, tails, FloatLanes {});
    }
    const FloatLanes fy = lanes::select (reduce, lanes::splat (-1.0f), lanes::splat (1.0f));

    const IntLanes hx = bits (x);
    const FloatLanes sign = __builtin_convertvector (1 - ((hx >> 30) & 2), FloatLanes);
    // Near pi/4 the tangent is taken as that of pi/4 - |x|, through the addition formula.
    const LaneMask nearQuarter = (hx & 0x7fffffff) > 0x3f2ca13f;
    const bool anyNear = nearQuarter[0] | nearQuarter[1] | nearQuarter[2] | nearQuarter[3];
    if (anyNear)
    {
        const LaneMask negative = hx < 0;
        const FloatLanes xs = lanes::select (negative, -x, x), ys = lanes::select (negative, -y, y);
        const FloatLanes folded = (pio4 - xs) + (pio4lo - ys);
        const LaneMask tiny = nearQuarter & (lanes::abs (folded) < 0x1p-13f);
        if (tiny[0] | tiny[1] | tiny[2] | tiny[3])
            return fallBack();
        x = lanes::select (nearQuarter, folded, x);
        y = lanes::select (nearQuarter, FloatLanes {}, y);
    }

    const FloatLanes z = x * x;
    const FloatLanes w = z * z;
    // Odd and even terms of the series as two polynomials in x^4.
    const FloatLanes r = t1 + w * (t3 + w * (t5 + w * (t7 + w * (t9 + w * t11))));
    const FloatLanes v = z * (t2 + w * (t4 + w * (t6 + w * (t8 + w * (t10 + w * t12)))));
    const FloatLanes s = z * x;
    FloatLanes rr = y + z * (s * (r + v) + y);
    rr += t0 * s;
    const FloatLanes ww = x + rr;

    FloatLanes result = ww;
    if (reduce[0] | reduce[1] | reduce[2] | reduce[3])
    {
        // -1 / (x + rr), with the head of each part split off so the quotient keeps its last bits.
        const FloatLanes head = toFloat (bits (ww) & (int) 0xfffff000u);
        const FloatLanes tail = rr - (head - x);
        const FloatLanes a = -1.0f / ww;
        const FloatLanes t = toFloat (bits (a) & (int) 0xfffff000u);
        const FloatLanes e = 1.0f + t * head;
        result = lanes::select (reduce, t + a * (e + t * tail), result);
    }
    if (anyNear)
        result = lanes::select (nearQuarter, sign * (fy - 2.0f * (x - (ww * ww / (ww + fy) - rr))), result);
    return result;
}

} // namespace qv
