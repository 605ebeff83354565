// logzoom: period diagram of the logistic map, param 3 .. 6.2, start -0.1 .. 2.
#include "platform/sdl/sdl_platform.h"
#include "sweep/sweep.h"

int main()
{
    pd::SdlPlatform platform("logzoom");
    pd::run_sweep(platform, pd::variants::logzoom);
}
