// Runs one program of the test page natively, without a display, and ends
// as that program ends: its console line on standard error, its exit code.
// The browser tests hold the page's ending against this one. --list prints
// the test page's programs.
#include <cstdio>
#include <string_view>

#include "platform/recording/recording_platform.h"
#include "sweep/sweep.h"
#include "web/programs.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: web-native-run PROGRAM | --list\n", stderr);
        return 2;
    }
    const std::string_view name = argv[1];
    if (name == "--list") {  // the names, one a line, in the table's order
        for (const auto& program : pd::web::programs())
            std::printf("%s\n", program.name);
        return 0;
    }
    for (const auto& program : pd::web::programs()) {
        if (name == program.name) {
            pd::RecordingPlatform platform(pd::ExitMode::terminate);
            pd::run_sweep(platform, *program.variant);
        }
    }
    std::fprintf(stderr, "web-native-run: unknown program '%s'\n", argv[1]);
    return 2;
}
