// quadwide: period diagram of the quadratic map, param -5 .. 7.8, start -1.6 .. 3.
#include "platform/sdl/sdl_platform.h"
#include "sweep/sweep.h"

int main()
{
    pd::SdlPlatform platform("quadwide");
    pd::run_sweep(platform, pd::variants::quadwide);
}
