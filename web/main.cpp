// The page's module: runs the program its first argument names on the page's
// canvas, as the desktop programs run theirs in a window. A second argument
// names the lanes a column's orbits are computed in ("wasm_simd128" where the
// module has them); without it every column runs row by row, which in the
// WebAssembly engines measured is the faster way (bench/web/RESULTS.md).
#include <string>
#include <string_view>

#include "platform/forwarding_platform.h"
#include "real48/lanes.h"
#include "sweep/sweep.h"
#include "web/programs.h"
#include "web/web_platform.h"

namespace {

// The page's turns between the columns: the sweep writes a column's label
// once the column is done, and only then may the page have the thread.
class ColumnTurns final : public pd::ForwardingPlatform {
public:
    explicit ColumnTurns(pd::WebPlatform& page) : ForwardingPlatform(page), m_page(page) { }

    void draw_text(int x, int y, std::string_view text) override
    {
        ForwardingPlatform::draw_text(x, y, text);
        m_page.take_turn_if_due();
    }

private:
    pd::WebPlatform& m_page;
};

}  // namespace

int main(int argc, char** argv)
{
    // Lives as long as the run; too large for the stack.
    static pd::WebPlatform platform;
    static ColumnTurns turns(platform);
    const std::string_view name = argc > 1 ? argv[1] : "logwide";
    // The best kernel of the module's build, or the one the page names.
    const auto kernel = argc > 2 ? pd::lanes::usable_kernel(argv[2], "kernel")
                                 : pd::Checked<const pd::lanes::Kernel*>{&pd::lanes::best_kernel(), {}};
    if (!kernel.ok())
        platform.exit_process(2, kernel.error + "\n");
    for (const auto& program : pd::web::programs())
        if (name == program.name)
            pd::run_sweep(turns, *program.variant, **kernel.value);
    platform.exit_process(2, "unknown program '" + std::string(name) + "'\n");
}
