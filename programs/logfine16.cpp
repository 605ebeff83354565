// logfine16: period diagram of the logistic map, param 3.75 .. 4.0, start 0.5 .. 0.75, 16 steps.
#include "platform/sdl/sdl_platform.h"
#include "sweep/sweep.h"

int main()
{
    pd::SdlPlatform platform("logfine16");
    pd::run_sweep(platform, pd::variants::logfine16);
}
