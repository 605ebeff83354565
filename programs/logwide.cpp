// logwide: period diagram of the logistic map, param -5 .. 7.8, start -1 .. 2.
#include "platform/sdl/sdl_platform.h"
#include "sweep/sweep.h"

int main()
{
    pd::SdlPlatform platform("logwide");
    pd::run_sweep(platform, pd::variants::logwide);
}
