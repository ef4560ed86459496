#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace qv
{

namespace fastTanDetail
{
/** The kernel's series for x + y: returns x + rr, rr being the part past x. Written once for a
    float and for lanes of floats, which then have the float's bits. */
template <typename F>
inline F series (F x, F y, F& rr) noexcept
{
    constexpr float t0 = 3.3333334327e-01f, t1 = 1.3333334029e-01f, t2 = 5.3968254477e-02f,
                    t3 = 2.1869488060e-02f, t4 = 8.8632395491e-03f, t5 = 3.5920790397e-03f,
                    t6 = 1.4562094584e-03f, t7 = 5.8804126456e-04f, t8 = 2.4646313977e-04f,
                    t9 = 7.8179444245e-05f, t10 = 7.1407252108e-05f, t11 = -1.8558637748e-05f,
                    t12 = 2.5907305826e-05f;
    const F z = x * x;
    const F w = z * z;
    // Odd and even terms of the series as two polynomials in x^4.
    const F r = t1 + w * (t3 + w * (t5 + w * (t7 + w * (t9 + w * t11))));
    const F v = z * (t2 + w * (t4 + w * (t6 + w * (t8 + w * (t10 + w * t12)))));
    const F s = z * x;
    rr = y + z * (s * (r + v) + y);
    rr += t0 * s;
    return x + rr;
}

/** The classic fdlibm float tangent kernel (Sun Microsystems, 1993: "Permission to use, copy,
    modify, and distribute this software is freely granted, provided that this notice is
    preserved."), operation for operation as the system library runs it: tan (x + y) for iy = 1,
    -1 / tan (x + y) for iy = -1, with |x + y| <= pi/4 and |x| >= 2^-13. */
inline float kernel (float x, float y, int iy) noexcept
{
    constexpr float pio4 = 7.8539812565e-01f, pio4lo = 3.7748947079e-08f;

    const auto hx = std::bit_cast<std::int32_t> (x);
    const float sign = (float) (1 - ((hx >> 30) & 2));
    // Near pi/4 the tangent is taken as that of pi/4 - |x|, through the addition formula.
    const bool nearQuarter = (hx & 0x7fffffff) > 0x3f2ca13f;
    if (nearQuarter)
    {
        if (hx < 0)
        {
            x = -x;
            y = -y;
        }
        const float z = pio4 - x;
        const float w = pio4lo - y;
        x = z + w;
        y = 0.0f;
        if (std::abs (x) < 0x1p-13f)
            return (float) ((int) sign * iy) * (1.0f - (float) (2 * iy) * x);
    }

    float rr;
    const float ww = series (x, y, rr);
    if (nearQuarter)
    {
        const float fy = (float) iy;
        return sign * (fy - 2.0f * (x - (ww * ww / (ww + fy) - rr)));
    }
    if (iy == 1)
        return ww;

    // -1 / (x + rr), with the head of each part split off so the quotient keeps its last bits.
    const float head = std::bit_cast<float> (std::bit_cast<std::uint32_t> (ww) & 0xfffff000u);
    const float tail = rr - (head - x);
    const float a = -1.0f / ww;
    const float t = std::bit_cast<float> (std::bit_cast<std::uint32_t> (a) & 0xfffff000u);
    const float e = 1.0f + t * head;
    return t + a * (e + t * tail);
}
} // namespace fastTanDetail

/** std::tan (x) for a prewarped filter frequency, 2^-13 <= x < 1.5, without the library
    call: the same argument reduction (by pi/2 in double) and kernel as the GNU C library's float
    tangent, so that a design made with it has the same coefficients to the last bit as one
    made with std::tan there (within one step of the true tangent everywhere). A resonant
    low cutoff makes a float biquad so sensitive to its coefficients' last bits that a tangent
    one step off changes the output by nearly -80 dB. Other angles take std::tan itself. */
inline float fastTan (float x) noexcept
{
    if (! (x >= 0x1p-13f && x < 1.5f))
        return std::tan (x);
    if (x <= std::bit_cast<float> (0x3f490fda))
        return fastTanDetail::kernel (x, 0.0f, 1);

    // One quarter turn back, split into a float head and tail: tan (x) = -1 / tan (x - pi/2).
    constexpr double halfPi = 1.5707963267948966;
    const double reduced = (double) x - halfPi;
    const float head = (float) reduced;
    const float tail = (float) (reduced - (double) head);
    return fastTanDetail::kernel (head, tail, -1);
}

} // namespace qv
