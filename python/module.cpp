// period_diagrams: the exact diagrams from Python. Real48 with its
// operations, views (regions, presets, view files), renders into NumPy
// arrays of k (the global interpreter lock released meanwhile) and the
// orbit table of a grid point as sweep-render --orbit --json gives it.

#include "number_types/double_arithmetic.h"
#include "sweep/variants.h"
#include "real48/decimal_text.h"
#include "real48/parse.h"
#include "real48/real48.h"
#include "real48/run_time_error.h"
#include "views/pixel_explanation.h"
#include "views/view_file.h"
#include "views/view_renderer.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cmath>
#include <optional>
#include <string>
#include <utility>

namespace py = pybind11;

namespace pd {
namespace {

// An operation's run-time error, thrown by the handler the module installs
// and raised in Python as the matching exception.
struct OperationError {
    // The number the handler was given; checked_operation compares it with error_number() of the
    // errors it knows.
    int code;
};

// Leaves the failing operation by exception instead of returning to it, so no result of a failed
// operation is ever used. The message text is dropped: checked_operation writes its own from the
// code.
void throw_operation_error(void*, int code, std::string_view) { throw OperationError{code}; }

// Raised in Python as ZeroDivisionError and OverflowError.
struct ZeroDivision : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// Thrown for a single operation by checked_operation and for a whole picture by render, so both
// reach Python as the same exception type.
struct Overflow : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Runs one Real48 operation and hands its result through unchanged. An OperationError thrown
// inside it is caught here and rethrown as a type that Python code can catch by name; the
// arithmetic operators of the Real48 class below all go through this.
template <class F>
Real48 checked_operation(F operation)
{
    try {
        return operation();
    } catch (const OperationError& e) {
        if (e.code == error_number(RunTimeError::division_by_zero))
            throw ZeroDivision("Real48 division by zero");
        if (e.code == error_number(RunTimeError::overflow))
            throw Overflow("Real48 overflow");
        // Any other code still surfaces, as a RuntimeError that carries the number.
        throw std::runtime_error("Real48 run-time error " + std::to_string(e.code));
    }
}

// Serves both Real48.from_decimal in Python and place_value, so a text is read by the same rule in
// either. A text that cannot be parsed becomes a ValueError with the parser's own message.
Real48 from_decimal(const std::string& text)
{
    const ParsedReal48 parsed = parse_real48(text);
    if (!parsed.ok())
        throw py::value_error(parsed.error);
    return parsed.value;
}

// A region's bound: a decimal text, or a Python number written as its
// shortest repr (so 3.7 reads as the decimal 3.7, as on the command line).
std::string bound_text(const py::handle& value)
{
    // A text passes through untouched, so the digits the caller typed are the ones parsed, with no
    // double in between.
    if (py::isinstance<py::str>(value))
        return value.cast<std::string>();
    if (py::isinstance<py::int_>(value) || py::isinstance<py::float_>(value))
        return py::repr(value).cast<std::string>();
    throw py::type_error("a region's bound is a decimal text or a number");
}

// A Real48 is taken as it is, bit for bit, with no trip through decimal. Anything else is read
// like a region's bound, so a float 3.7 means the decimal 3.7 here too.
Real48 place_value(const py::handle& value)
{
    if (py::isinstance<Real48>(value))
        return value.cast<Real48>();
    return from_decimal(bound_text(value));
}

// Builds a View from exactly one of three sources. A preset or a file returns early, before size,
// iterations, divergence, param and start are looked at, so these shape only a view made with
// map=. Failures of every source are raised as ValueError.
View view_of(std::optional<std::string> map, std::optional<std::pair<py::object, py::object>> param,
             std::optional<std::pair<py::object, py::object>> start, std::pair<int, int> size, int iterations,
             std::optional<int> divergence, std::optional<std::string> preset, std::optional<std::string> file)
{
    // Counts the sources given: none gives 0 and map= with preset= gives 2, both refused. The
    // later steps rely on this: once preset and file are ruled out, map must hold a value and can
    // be dereferenced.
    const int sources = (map ? 1 : 0) + (preset ? 1 : 0) + (file ? 1 : 0);
    if (sources != 1)
        throw py::value_error("give one of map= (with param= and start=), preset= or file=");
    if (preset) {
        const auto v = find_preset(*preset);
        if (!v)
            throw py::value_error("unknown preset '" + *preset + "' (one of " + std::string(variants::names()) + ")");
        return *v;
    }
    if (file) {
        const Checked<View> v = read_view_file(*file);
        if (!v.ok())
            throw py::value_error(v.error);
        return *v.value;
    }
    if (*map != "logistic" && *map != "quadratic")
        throw py::value_error("map is 'logistic' or 'quadratic', not '" + *map + "'");
    if (!param || !start)
        throw py::value_error("a region needs param=(a, b) and start=(c, d)");
    // Must come before the cast to std::uint8_t below, which would turn 256 into 0 and -1 into 255
    // and so hide a wrong colour. None skips the test and stays an empty optional.
    if (divergence && (*divergence < 0 || *divergence > 15))
        throw py::value_error("divergence is a colour 0..15 or None");
    // The bounds are handed on as texts, not as numbers, so turning them into values is left to
    // region_view.
    RegionText r{*map == "logistic" ? MapKind::logistic : MapKind::quadratic,
                 bound_text(param->first),
                 bound_text(param->second),
                 bound_text(start->first),
                 bound_text(start->second),
                 iterations,
                 divergence ? std::optional<std::uint8_t>(static_cast<std::uint8_t>(*divergence)) : std::nullopt};
    const Checked<View> v = region_view(r, {size.first, size.second});
    if (!v.ok())
        throw py::value_error(v.error);
    return *v.value;
}

// Copies the canvas into an array that owns its memory, so the result outlives the canvas. NumPy's
// shape puts rows first: a 640 x 480 view gives (480, 640), indexed [y, x]. It creates a Python
// object, so the caller must hold the interpreter lock.
py::array_t<std::uint8_t> array_of(const Canvas& canvas)
{
    py::array_t<std::uint8_t> array({canvas.height(), canvas.width()});
    std::copy(canvas.pixels().begin(), canvas.pixels().end(), array.mutable_data());
    return array;
}

// Checks the options and plans the grid first, so that a bad argument costs no rendering; then
// renders without the interpreter lock, and turns outcomes into exceptions or arrays once the lock
// is held again.
py::object render(const View& view, std::optional<int> threads, std::optional<std::string> compare,
                  const std::string& overflow)
{
    if (compare && *compare != "double")
        throw py::value_error("compare is None or 'double'");
    // An explicit 0 is refused because 0 is what control.threads receives below when the caller
    // gave None.
    if (threads && (*threads < 1 || *threads > 1024))
        throw py::value_error("threads is None or 1..1024");
    if (overflow != "stop" && overflow != "mark")
        throw py::value_error("overflow is 'stop' or 'mark'");
    const auto grid = plan_view(view);
    if (!grid.ok())
        throw py::value_error(grid.error);
    // The canvases and outcomes are declared outside the unlocked block because they are read
    // after it.
    Canvas k(view.width, view.height);
    std::optional<Canvas> other;
    RenderOutcome outcome, other_outcome;
    RenderControl control;
    control.threads = threads.value_or(0);
    control.values = PixelValues::k;
    control.overflow = overflow == "mark" ? OverflowHandling::mark : OverflowHandling::stop;
    {
        // Until this object is destroyed no Python object may be touched; the block works on C++
        // values only. The destructor takes the lock back at the closing brace, also when an
        // exception leaves the block, before array_of needs it.
        py::gil_scoped_release released;
        outcome = render_view(view, *grid.value, k, control);
        // The double render starts only after the exact one succeeded, and uses the same control,
        // so threads, pixel values and overflow handling match between the two arrays. It takes
        // own_loop where the exact render takes the planned grid.
        if (outcome.ok() && compare) {
            other.emplace(view.width, view.height);
            other_outcome = render_view<DoubleArithmetic>(view, own_loop, *other, control);
        }
    }
    if (!outcome.ok()) {
        // Only an orbit leaving the range becomes OverflowError; other failed renders are
        // RuntimeError.
        if (outcome.overflow)
            throw Overflow(outcome.error);
        throw std::runtime_error(outcome.error);
    }
    if (!other)
        return array_of(k);
    // The prefix tells the caller which of the two renders failed. Even an overflow is a
    // RuntimeError here, since OverflowError is kept for the Real48 render.
    if (!other_outcome.ok())
        throw std::runtime_error("double: " + other_outcome.error);
    return py::make_tuple(array_of(k), array_of(*other));
}

// Validates and plans the view, then explains the one place asked for. Every refusal on the way, a
// param or start that cannot be read included, is a ValueError.
py::object orbit(const View& view, const py::handle& param, const py::handle& start)
{
    if (const Checked<void> checked = validate_view(view); !checked.ok())
        throw py::value_error(checked.error);
    const auto grid = plan_view(view);
    if (!grid.ok())
        throw py::value_error(grid.error);
    const Checked<PixelExplanation> explanation
        = explain_place(view, *grid.value, place_value(param), place_value(start));
    if (!explanation.ok())
        throw py::value_error(explanation.error);
    // The explanation crosses into Python as JSON text parsed by Python's own json module, so the
    // caller gets ordinary dicts, lists and numbers and no binding for PixelExplanation is needed.
    return py::module_::import("json").attr("loads")(pixel_explanation_json(*explanation.value).dump());
}

std::string words_text(Real48 x) { return to_words_string(x); }

// Every Real48 is a double: 40 significant bits, exponents -128..126.
double exact_double(Real48 x)
{
    // Zero has no leading one bit to scale, so it is answered apart, and always as positive 0.0.
    if (x.is_zero())
        return 0.0;
    // The significand is a 40-bit integer, its leading one at bit 39, and the exponent bias is
    // 129, hence 168 = 129 + 39. For 1.0 the exponent is 129 and the significand 2^39, giving 2^39
    // * 2^-39 = 1; for 2.0 the exponent is 130, giving 2^39 * 2^-38 = 2.
    const double m = std::ldexp(static_cast<double>(x.significand()), static_cast<int>(x.exponent()) - 168);
    return x.is_negative() ? -m : m;
}

}  // namespace
}  // namespace pd

// Runs when Python imports the module. The name here must match the extension file's name, or the
// import finds no entry point.
PYBIND11_MODULE(_period_diagrams, m)
{
    using namespace pd;
    m.doc() = "The exact period diagrams: Real48 arithmetic, views, renders into NumPy arrays, orbit tables.";
    // Installed before any binding exists, so that an operation called from Python already reports
    // its errors as the OperationError that checked_operation catches.
    set_run_time_error_handler({&throw_operation_error, nullptr});
    py::register_exception_translator(
        [](std::exception_ptr
               p) {  // NOLINT(performance-unnecessary-value-param): pybind11 takes a void (*)(std::exception_ptr)
            // Both types derive from std::runtime_error, which pybind11 would raise as a plain
            // RuntimeError; this translator is asked first and picks the closer Python type. An
            // exception it does not catch leaves the lambda and goes on to pybind11's other
            // translators.
            try {
                if (p)
                    std::rethrow_exception(p);
            } catch (const ZeroDivision& e) {
                PyErr_SetString(PyExc_ZeroDivisionError, e.what());
            } catch (const Overflow& e) {
                PyErr_SetString(PyExc_OverflowError, e.what());
            }
        });

    py::class_<Real48>(m, "Real48",
                       "The six-byte binary floating-point number every diagram is computed in: 39 stored fraction "
                       "bits, exponent bias 129, no infinities. Operations round exactly as the programs do.")
        .def(py::init([](int w0, int w1, int w2) {
                 // Checked while the words are still ints: the cast below would cut 0x10081 down
                 // to 0x0081 and quietly build 1.0.
                 for (const int w : {w0, w1, w2})
                     if (w < 0 || w > 0xFFFF)
                         throw py::value_error("a word is 0..0xFFFF");
                 return Real48::from_words(static_cast<std::uint16_t>(w0), static_cast<std::uint16_t>(w1),
                                           static_cast<std::uint16_t>(w2));
             }),
             py::arg("w0"), py::arg("w1"), py::arg("w2"),
             "The value of three 16-bit words, low word first: Real48(0x0081, 0, 0) is 1.0.")
        .def_static("from_decimal", &from_decimal, py::arg("text"),
                    "The Real48 nearest to a decimal text ('7.8', '-5', '1e-3'); ValueError for anything else "
                    "or a value beyond the range.")
        .def_property_readonly(
            "words",
            [](Real48 x) {
                const auto w = x.words();
                return py::make_tuple(w.w0, w.w1, w.w2);
            },
            "The three words (w0, w1, w2), low word first.")
        .def(
            "to_decimal", [](Real48 x, bool exact) { return exact ? exact_decimal(x) : shortest_decimal(x); },
            py::arg("exact") = false,
            "The shortest decimal that from_decimal reads back to this value, or with exact=True every digit "
            "of its value.")
        .def("__float__", &exact_double, "The value as a float, exactly (every Real48 is a double).")
        .def("__add__", [](Real48 a, Real48 b) { return checked_operation([&] { return add(a, b); }); })
        .def("__sub__", [](Real48 a, Real48 b) { return checked_operation([&] { return subtract(a, b); }); })
        .def("__mul__", [](Real48 a, Real48 b) { return checked_operation([&] { return multiply(a, b); }); })
        .def("__truediv__", [](Real48 a, Real48 b) { return checked_operation([&] { return divide(a, b); }); })
        .def("__neg__", [](Real48 a) { return a.is_zero() ? a : a.negated(); })
        .def("__eq__", [](Real48 a, Real48 b) { return compare(a, b) == 0; })
        .def("__ne__", [](Real48 a, Real48 b) { return compare(a, b) != 0; })
        .def("__lt__", [](Real48 a, Real48 b) { return compare(a, b) < 0; })
        .def("__le__", [](Real48 a, Real48 b) { return compare(a, b) <= 0; })
        .def("__gt__", [](Real48 a, Real48 b) { return compare(a, b) > 0; })
        .def("__ge__", [](Real48 a, Real48 b) { return compare(a, b) >= 0; })
        .def("__hash__", [](Real48 x) { return py::hash(py::float_(exact_double(x))); })
        .def("__str__", [](Real48 x) { return shortest_decimal(x); })
        .def("__repr__",
             [](Real48 x) { return "Real48.from_decimal('" + shortest_decimal(x) + "')  # " + words_text(x); });

    // Only read-only properties are exposed, so a View cannot be altered from Python after view_of
    // has accepted it. The constructor takes keywords only.
    py::class_<View>(m, "View",
                     "What is drawn and where: a region of either map at a size, a program's picture (preset=) "
                     "or a view file (file=).")
        .def(py::init(&view_of), py::kw_only(), py::arg("map") = py::none(), py::arg("param") = py::none(),
             py::arg("start") = py::none(), py::arg("size") = std::pair<int, int>{640, 480}, py::arg("iterations") = 8,
             py::arg("divergence") = 14, py::arg("preset") = py::none(), py::arg("file") = py::none(),
             "View(map='logistic', param=('3.4', '4'), start=(0, 1), size=(640, 480), iterations=8, divergence=14), "
             "View(preset='logwide') or View(file='view.json'). Bounds are decimal texts or numbers (a float is "
             "read as its repr); divergence is a colour 0..15 or None for no divergence test. ValueError for a "
             "view that cannot be drawn.")
        .def_property_readonly("width", [](const View& v) { return v.width; })
        .def_property_readonly("height", [](const View& v) { return v.height; })
        .def_property_readonly("iterations", [](const View& v) { return v.variant.iterations; })
        .def_property_readonly("map",
                               [](const View& v) {
                                   return std::string(v.variant.map_kind == MapKind::logistic ? "logistic"
                                                                                              : "quadratic");
                               })
        .def(
            "to_json", [](const View& v) { return view_to_json(v).dump(2); }, "The view file's text.")
        .def("__repr__", [](const View& v) {
            // For example <View logistic 640x480>; the region's bounds are not shown, to_json
            // gives the full text.
            return "<View " + std::string(v.variant.map_kind == MapKind::logistic ? "logistic" : "quadratic") + " "
                + std::to_string(v.width) + "x" + std::to_string(v.height) + ">";
        });

    m.def("render", &render, py::arg("view"), py::arg("threads") = py::none(), py::arg("compare") = py::none(),
          py::arg("overflow") = "stop",
          "Renders the view on `threads` workers (None: every core) with the lock released: a (height, width) "
          "uint8 array of each pixel's k (0 no crossing, 1 .. iterations - 1 the first crossing, not folded into "
          "colours; 254 diverged; 255 overflowed). With compare='double', a pair: that array and the one of a "
          "program written in double. OverflowError where an orbit leaves the range of Real48 and overflow is "
          "'stop'; with 'mark' such pixels hold 255.");
    m.def("orbit", &orbit, py::arg("view"), py::arg("param"), py::arg("start"),
          "The orbit table of the grid point drawn at the place (param, start), a dict as sweep-render --orbit "
          "--json prints it. param and start are decimal texts, numbers or Real48 values.");
}
