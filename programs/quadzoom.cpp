// quadzoom: period diagram of the quadratic map, param -3.5 .. 2.9, start -0.1 .. 2.
#include "platform/sdl/sdl_platform.h"
#include "sweep/sweep.h"

int main()
{
    pd::SdlPlatform platform("quadzoom");
    pd::run_sweep(platform, pd::variants::quadzoom);
}
