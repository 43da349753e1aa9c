// SPDX-License-Identifier: MIT
// field_minmax - the default bounds of a number field: the most negative
// and the largest value that its width (and precision) can show.
//
// Integer bounds are held to the signed 32-bit range of the field records.
// The results are computed in double from exact powers of ten (pow_ten),
// as the validator compares against the same values.
#include "form/form_priv.h"

#include <cstdint>

namespace vornform {

int field_minint(int width)
{
    double v = -(pow_ten(width - 1) - 1);
    if (v < INT32_MIN)
        return INT32_MIN;
    return static_cast<int>(v);
}

int field_maxint(int width)
{
    double v = pow_ten(width) - 1;
    if (v > INT32_MAX)
        return INT32_MAX;
    return static_cast<int>(v);
}

double field_minflt(int width, int prec)
{
    if (width < prec + 3)
        return 0;
    if (prec == 0)
        return -(pow_ten(width - 1) - 1);
    return -(pow_ten(width - prec - 2) - pow_ten(-prec));
}

double field_maxflt(int width, int prec)
{
    if (width < prec + 2)
        return 0;
    if (prec == 0)
        return pow_ten(width) - 1;
    return pow_ten(width - prec - 1) - pow_ten(-prec);
}

}  // namespace vornform
