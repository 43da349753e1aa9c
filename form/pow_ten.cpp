// SPDX-License-Identifier: MIT
// pow_ten - 10 to a whole power, as the nearest double: the value the
// compiler gives the literal 1eN. A table of those literals stands in for
// pow(10.0, n), which would bring the maths library in for this alone;
// past the table the value is what pow gives there, infinity or zero.
#include "form/form_priv.h"

#include <cmath>

namespace vornform {

// Literals pasted together from the exponent's digits: T10(12) is 1e120 to
// 1e129, N10(12) is 1e-120 to 1e-129.
#define T1(d) 1e##d
#define N1(d) 1e-##d
#define T10(h) T1(h##0), T1(h##1), T1(h##2), T1(h##3), T1(h##4), \
               T1(h##5), T1(h##6), T1(h##7), T1(h##8), T1(h##9)
#define N10(h) N1(h##0), N1(h##1), N1(h##2), N1(h##3), N1(h##4), \
               N1(h##5), N1(h##6), N1(h##7), N1(h##8), N1(h##9)
#define T100(c) T10(c##0), T10(c##1), T10(c##2), T10(c##3), T10(c##4), \
                T10(c##5), T10(c##6), T10(c##7), T10(c##8), T10(c##9)
#define N100(c) N10(c##0), N10(c##1), N10(c##2), N10(c##3), N10(c##4), \
                N10(c##5), N10(c##6), N10(c##7), N10(c##8), N10(c##9)

// 1e0 to 1e308 and 1e-0 to 1e-323: every power of ten that a double holds
// as a number other than zero or infinity. Two are not the literal: pow
// gives 10^23 (a tie between two doubles) and 10^210 one unit in the last
// place above it, and the table keeps pow's value, so no bound moves.
static const double up[] = {
    1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9,
    T10(1),
    1e20, 1e21, 1e22, 0x1.52d02c7e14af7p+76, 1e24, 1e25, 1e26, 1e27, 1e28, 1e29,
    T10(3), T10(4), T10(5), T10(6), T10(7), T10(8), T10(9),
    T100(1),
    T10(20),
    0x1.8557f31326bbcp+697, 1e211, 1e212, 1e213, 1e214, 1e215, 1e216, 1e217, 1e218, 1e219,
    T10(22), T10(23), T10(24), T10(25), T10(26), T10(27), T10(28), T10(29),
    1e300, 1e301, 1e302, 1e303, 1e304, 1e305, 1e306, 1e307, 1e308,
};
static const double down[] = {
    1e-0, 1e-1, 1e-2, 1e-3, 1e-4, 1e-5, 1e-6, 1e-7, 1e-8, 1e-9,
    N10(1), N10(2), N10(3), N10(4), N10(5), N10(6), N10(7), N10(8), N10(9),
    N100(1), N100(2), N10(30), N10(31), 1e-320, 1e-321, 1e-322, 1e-323,
};

double pow_ten(int n)
{
    const int nup = static_cast<int>(sizeof up / sizeof up[0]);
    const int ndown = static_cast<int>(sizeof down / sizeof down[0]);
    if (n >= 0)
        return n < nup ? up[n] : HUGE_VAL;
    return -n < ndown ? down[-n] : 0.0;
}

}  // namespace vornform
