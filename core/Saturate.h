#pragma once
// Numbers from outside (settings, editors fed by settings) converted without
// undefined behaviour: out-of-range values stop at the limits of the target
// type, NaN becomes 0. Integers truncate toward zero first.
#include <cfloat>
#include <climits>
#include <cmath>

inline int saturateToInt(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= double(INT_MAX))
        return INT_MAX;
    if (v <= double(INT_MIN))
        return INT_MIN;
    return int(v);
}

inline float saturateToFloat(double v)
{
    if (std::isnan(v))
        return 0.0f;
    if (v > double(FLT_MAX))
        return FLT_MAX;
    if (v < -double(FLT_MAX))
        return -FLT_MAX;
    return float(v);
}
