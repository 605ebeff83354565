// logfine8: period diagram of the logistic map, param 3.75 .. 4.15, start 0.5 .. 0.75, 8 steps.
#include "platform/sdl/sdl_platform.h"
#include "sweep/sweep.h"

int main()
{
    pd::SdlPlatform platform("logfine8");
    pd::run_sweep(platform, pd::variants::logfine8);
}
