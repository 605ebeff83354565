#include "explorer/engine.h"

#include "bench/sweep/double_arithmetic.h"
#include "explorer/sequential_render.h"
#include "real48/run_time_error.h"
#include "sweep/real48_arithmetic.h"

namespace pd::explorer {
namespace {

// A run-time error inside a render: the orbit left the Real48 range.
struct RenderFailure {
    int code;
};

extern "C" void throw_failure(void*, int code, std::string_view)
{
    throw RenderFailure {code};
}

template <class A>
void render_with(Rendering& rendering)
{
    try {
        render_sequential<A>(rendering);
    } catch (const RenderFailure& failure) {
        rendering.finish("render stopped: run-time error " + std::to_string(failure.code), {}, 1);
    }
}

}  // namespace

Engine make_engine(int threads)
{
    set_run_time_error_handler({throw_failure, nullptr});
    Engine engine;
    engine.threads = threads == 0 ? 1 : threads;
    engine.render = [](Rendering& rendering) {
        switch (rendering.type()) {
        case NumberType::real48:
            render_with<Real48Arithmetic>(rendering);
            break;
        case NumberType::binary64:
        case NumberType::mpfr53:
            render_with<bench::DoubleArithmetic>(rendering);
            break;
        }
    };
    engine.save = [](const Rendering&, const SaveNames&) -> std::optional<std::string> {
        return "saving needs the view writer";
    };
    return engine;
}

std::optional<ViewRegion> read_view_region(const std::string& path, std::string* problem)
{
    *problem = path + ": not a preset, and view files cannot be read yet";
    return std::nullopt;
}

}  // namespace pd::explorer
