/*
 * Steps a zoom factor by exact comparison, which works because these steps are exact in binary;
 * other factors double or halve, so 3 gives 6 or 1.5.
 */
#include "ZoomSteps.h"

namespace ZoomSteps {

double in(double f)
{
    if (f >= Largest)
        return f;
    if (f == 0.5)
        return 0.75;
    if (f == 0.75)
        return 1.0;
    if (f == 1.0)
        return 1.5;
    if (f == 1.5)
        return 2.0;
    return f * 2.0;
}

double out(double f)
{
    if (f <= Smallest)
        return f;
    if (f == 2.0)
        return 1.5;
    if (f == 1.5)
        return 1.0;
    if (f == 1.0)
        return 0.75;
    if (f == 0.75)
        return 0.5;
    return f * 0.5;
}

} // namespace ZoomSteps
