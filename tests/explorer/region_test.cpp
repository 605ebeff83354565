// The region arithmetic of the explorer, held against exact rational
// arithmetic: every Real48 is a rational number, and each move's result must
// lie within a few units in the last place of the exact answer.

#include <gtest/gtest.h>

#include <gmpxx.h>

#include <climits>
#include <cstdint>
#include <string>

#include "explorer/region.h"
#include "real48/real48_bits.h"
#include "real48_printers.h"
#include "sweep/variants.h"

namespace pd::explorer {
namespace {

// The exact value of x.
mpq_class exact(Real48 x)
{
    // Zero is answered first: the formula below scales a significand by an exponent, and zero has
    // neither in the usual sense.
    if (x.is_zero())
        return 0;
    // The significand passes through a decimal string, so the conversion does not depend on which
    // integer types mpz_class can be built from.
    mpq_class q(mpz_class(std::to_string(x.significand())));
    // The significand is a 40-bit integer with its leading one at bit 39, and the exponent is
    // biased by 129, so the power of two is exponent - 129 - 39. For 2^32 the exponent is 0xA1 =
    // 161 and the significand 2^39: 161 - 168 = -7, and 2^39 * 2^-7 = 2^32.
    const int power = static_cast<int>(x.exponent()) - 168;
    // A shift count cannot be negative, so negative powers divide by 2^-power instead. Both
    // branches stay exact in rationals.
    if (power >= 0)
        q *= mpq_class(mpz_class(1) << power);
    else
        q /= mpq_class(mpz_class(1) << -power);
    // The minus is wrapped in mpq_class because gmpxx returns an unevaluated expression for it,
    // and both arms of the conditional need one type.
    return x.is_negative() ? mpq_class(-q) : q;
}

// One unit in the last place of x (of 2^-128 for zero).
mpq_class ulp(Real48 x)
{
    // The weight of the significand's lowest bit, by the same formula as in exact(). For 3.75 the
    // exponent is 0x82 = 130, which gives 2^-38. Zero has no last place, so it takes 2^-128, the
    // smallest positive Real48 (exponent 1, 1 - 129 = -128).
    const int power = x.is_zero() ? -128 : static_cast<int>(x.exponent()) - 168;
    mpq_class q(1);
    if (power >= 0)
        q *= mpq_class(mpz_class(1) << power);
    else
        q /= mpq_class(mpz_class(1) << -power);
    return q;
}

// The largest magnitude of the bounds of regions: the scale of the rounding
// errors of sums and differences of their values.
Real48 scale_of(std::initializer_list<const Region*> regions)
{
    // Starts from zero and compares magnitudes, so a large negative bound counts as much as a
    // positive one. The result is never negative.
    Real48 largest;
    for (const Region* r : regions)
        for (const Real48 x : {r->param_low, r->param_high, r->start_low, r->start_high})
            if (compare(x.magnitude(), largest) > 0)
                largest = x.magnitude();
    return largest;
}

// actual lies within ulps units in the last place of scale (or of actual,
// if that is larger) of wanted. Values computed as sums of larger ones
// carry the larger ones' rounding errors, hence the scale.
testing::AssertionResult near(Real48 actual, const mpq_class& wanted, int ulps, Real48 scale = {})
{
    // The difference is taken in rationals, so the check adds no rounding of its own to the error
    // it measures.
    mpq_class error = exact(actual) - wanted;
    if (error < 0)
        error = -error;
    // The larger of the two magnitudes sets the unit. A result close to zero, computed from bounds
    // near 3.75, is therefore judged in units of 2^-38 and not in its own much smaller ones. With
    // the default scale of zero, the unit is that of actual itself.
    const mpq_class unit = compare(actual.magnitude(), scale) > 0 ? ulp(actual) : ulp(scale);
    if (error <= ulps * unit)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << to_string(actual) << " is " << mpq_class(error / unit).get_d()
                                       << " units away from " << wanted.get_d();
}

// Relies on logwide being the first preset, which the last test in this file checks through the
// order of the names.
const Region& logwide() { return presets()[0].region; }

/*----------------------------------------------------------------------------
| Presets
*----------------------------------------------------------------------------*/

TEST(Presets, AreThePrograms_DataRegions)
{
    // The names and variants are paired by hand here, not read from variants::all, so that a name
    // attached to the wrong variant shows up.
    const std::pair<std::string_view, const SweepVariant*> programs[] = {
        {"logwide", &variants::logwide},   {"logzoom", &variants::logzoom},   {"quadwide", &variants::quadwide},
        {"quadzoom", &variants::quadzoom}, {"logfine8", &variants::logfine8}, {"logfine16", &variants::logfine16},
    };
    for (const auto& [name, v] : programs) {
        const auto index = preset_index(name);
        // Must stop the test here, since the next line dereferences the index.
        ASSERT_TRUE(index) << name;
        const Region& r = presets()[*index].region;
        EXPECT_EQ(r.map, v->map_kind) << name;
        // Bounds are compared as their stored words, not as nearby values, so a difference in the
        // last bit already fails.
        EXPECT_EQ(r.param_low.words(), v->param_first.words()) << name;
        EXPECT_EQ(r.param_high.words(), v->param_end.words()) << name;
        EXPECT_EQ(r.start_low.words(), v->start_first.words()) << name;
        EXPECT_EQ(r.start_high.words(), v->start_end.words()) << name;
        EXPECT_EQ(r.iterations, v->iterations) << name;
        // A region has no separate flag for the divergence test: an empty colour means the test is
        // off. The variant keeps flag and colour apart, so the colour is compared only where the
        // flag is set.
        EXPECT_EQ(r.divergence_colour.has_value(), v->divergence_test) << name;
        if (v->divergence_test) {
            EXPECT_EQ(*r.divergence_colour, v->divergence_colour) << name;
        }
    }
    // A name that merely begins with a preset's name must not find it.
    EXPECT_FALSE(preset_index("logwider"));
}

/*----------------------------------------------------------------------------
| Pixels to values
*----------------------------------------------------------------------------*/

TEST(PixelValues, TheBottomLeftPixelShowsTheLowBoundsAndEachPixelOneStepMore)
{
    // The 7 by 3 size makes steps that do not come out even in binary, next to two ordinary window
    // sizes.
    for (const Size size : {Size{640, 480}, Size{1920, 1080}, Size{7, 3}}) {
        const Region& r = logwide();
        // Column 0 and the bottom row must give the low bounds bit for bit, with no tolerance.
        // Rows count from the top, so the bottom one is height - 1.
        EXPECT_EQ(param_at(r, size, 0).words(), r.param_low.words());
        EXPECT_EQ(start_at(r, size, size.height - 1).words(), r.start_low.words());
        // The range is divided by the number of pixels, not by one less, so the high bound itself
        // is not shown: at 640 columns the last one, 639, lies one step below param_high.
        const mpq_class dp = (exact(r.param_high) - exact(r.param_low)) / size.width;
        const mpq_class ds = (exact(r.start_high) - exact(r.start_low)) / size.height;
        for (const int x : {1, size.width / 2, size.width - 1})
            EXPECT_TRUE(near(param_at(r, size, x), exact(r.param_low) + x * dp, 2, scale_of({&r}))) << x;
        for (const int y : {0, size.height / 3, size.height - 2})
            EXPECT_TRUE(near(start_at(r, size, y), exact(r.start_low) + (size.height - 1 - y) * ds, 2, scale_of({&r})))
                << y;
    }
}

/*----------------------------------------------------------------------------
| Moves
*----------------------------------------------------------------------------*/

struct RectangleCase {
    Size size;
    // Two opposite corners in either order, and both corner pixels belong to the rectangle.
    Pixel from, to;
};

// The fixture holds nothing and only carries the parameter. Its instantiated tests run under the
// prefix Rectangles/, so the plain TEST of the same name below forms a suite of its own with the
// default fixture.
class ZoomToRectangle : public testing::TestWithParam<RectangleCase> { };

TEST_P(ZoomToRectangle, SpansTheRectangle_sPixelsAndStaysInsideIt)
{
    const auto& [size, from, to] = GetParam();
    const Region& r = logwide();
    const std::optional<Region> z = zoomed_to(r, size, from, to);
    ASSERT_TRUE(z);
    // Corners are sorted so that a drag up or to the left expects the same region as its mirror
    // image. Since y grows downwards, bottom is the larger y and belongs to the lower start value.
    const int left = std::min(from.x, to.x), right = std::max(from.x, to.x);
    const int top = std::min(from.y, to.y), bottom = std::max(from.y, to.y);
    const mpq_class dp = (exact(r.param_high) - exact(r.param_low)) / size.width;
    const mpq_class ds = (exact(r.start_high) - exact(r.start_low)) / size.height;
    const mpq_class a = exact(r.param_low), c = exact(r.start_low);
    const Real48 scale = scale_of({&r});
    // The new bounds are the values shown by the edge pixels. For columns 100 to 300 and rows 50
    // to 200 at 640 by 480, param runs from a + 100 dp to a + 300 dp and start from c + 279 ds to
    // c + 429 ds.
    EXPECT_TRUE(near(z->param_low, a + left * dp, 2, scale));
    EXPECT_TRUE(near(z->param_high, a + right * dp, 2, scale));
    EXPECT_TRUE(near(z->start_low, c + (size.height - 1 - bottom) * ds, 2, scale));
    EXPECT_TRUE(near(z->start_high, c + (size.height - 1 - top) * ds, 2, scale));
    // Inside what the rectangle's pixels show: half a pixel beyond its edges at most.
    EXPECT_GE(exact(z->param_low), a + (left - mpq_class(1, 2)) * dp);
    EXPECT_LE(exact(z->param_high), a + (right + mpq_class(1, 2)) * dp);
    EXPECT_GE(exact(z->start_low), c + (size.height - 1 - bottom - mpq_class(1, 2)) * ds);
    EXPECT_LE(exact(z->start_high), c + (size.height - 1 - top + mpq_class(1, 2)) * ds);
    // A zoom changes the bounds only; the settings of the orbit loop carry over.
    EXPECT_EQ(z->iterations, r.iterations);
    EXPECT_EQ(z->divergence_colour, r.divergence_colour);
    // An empty result means drawable. The tightest case below, columns 1000 to 1001 of 1920,
    // leaves one old step to be divided among 1920 columns.
    EXPECT_FALSE(resolution_problem(*z, size));
}

// Besides ordinary drags, the list has the whole window, the smallest rectangle allowed, and one
// that touches the bottom row, where start_low must come out as the old low bound.
INSTANTIATE_TEST_SUITE_P(Rectangles, ZoomToRectangle,
                         testing::Values(RectangleCase{{640, 480}, {100, 50}, {300, 200}},
                                         RectangleCase{{640, 480}, {300, 200}, {100, 50}},  // dragged up-left
                                         RectangleCase{{640, 480}, {0, 0}, {639, 479}},
                                         RectangleCase{{1920, 1080}, {1000, 700}, {1001, 701}},
                                         RectangleCase{{1920, 1080}, {5, 1070}, {900, 1079}}));

TEST(ZoomToRectangle, IsNoZoomUnlessTwoPixelsWideAndHigh)
{
    const Size size{640, 480};
    // A rectangle within one column or one row would give equal low and high bounds, hence an
    // empty range. Columns 10 to 11 count as two pixels although only one step lies between them.
    EXPECT_FALSE(zoomed_to(logwide(), size, {10, 10}, {10, 200}));
    EXPECT_FALSE(zoomed_to(logwide(), size, {10, 10}, {300, 10}));
    EXPECT_TRUE(zoomed_to(logwide(), size, {10, 10}, {11, 11}));
}

TEST(ZoomAround, KeepsThePixel_sValuesAndHalvesOrDoublesTheRanges)
{
    const Size size{640, 480};
    const Region& r = logwide();
    // Two opposite corners, the centre and an arbitrary pixel: the fixed point must hold wherever
    // the pointer is, not just in the middle.
    for (const Pixel at : {Pixel{0, 0}, Pixel{320, 240}, Pixel{639, 479}, Pixel{17, 401}}) {
        const mpq_class width = exact(r.param_high) - exact(r.param_low);
        const mpq_class height = exact(r.start_high) - exact(r.start_low);
        for (const auto& [zoomed, factor] : {std::pair{zoomed_in_at(r, size, at), mpq_class(1, 2)},
                                             std::pair{zoomed_out_at(r, size, at), mpq_class(2)}}) {
            // Zooming out can push the bounds beyond the old ones, so the scale covers both
            // regions.
            const Real48 scale = scale_of({&r, &zoomed});
            // Both sides come from param_at and carry its rounding, on top of that of the new
            // bounds, so four units are allowed here instead of two. At x = 320 of 640, zooming in
            // has to raise the low bound by 160 old steps, because 320 new steps are worth only
            // 160 old ones.
            EXPECT_TRUE(near(param_at(zoomed, size, at.x), exact(param_at(r, size, at.x)), 4, scale)) << at.x;
            EXPECT_TRUE(near(start_at(zoomed, size, at.y), exact(start_at(r, size, at.y)), 4, scale)) << at.y;
            EXPECT_TRUE(near(zoomed.param_high, exact(zoomed.param_low) + width * factor, 4, scale));
            EXPECT_TRUE(near(zoomed.start_high, exact(zoomed.start_low) + height * factor, 4, scale));
        }
    }
}

TEST(Pan, MovesAQuarterOfTheRangeInTheDirectionAsked)
{
    const Region& r = logwide();
    const mpq_class quarter_width = (exact(r.param_high) - exact(r.param_low)) / 4;
    const mpq_class quarter_height = (exact(r.start_high) - exact(r.start_low)) / 4;
    struct Case {
        Direction direction;
        mpq_class dp, ds;
    };
    // Panning up raises the start values, because larger ones are drawn higher in the picture.
    const Case cases[] = {
        {Direction::left, -quarter_width, 0},
        {Direction::right, quarter_width, 0},
        {Direction::up, 0, quarter_height},
        {Direction::down, 0, -quarter_height},
    };
    for (const Case& c : cases) {
        const Region p = panned(r, c.direction);
        const Real48 scale = scale_of({&r, &p});
        // Both bounds of a range shift by the same amount, so the extent of the view stays as it
        // was, up to rounding.
        EXPECT_TRUE(near(p.param_low, exact(r.param_low) + c.dp, 2, scale));
        EXPECT_TRUE(near(p.param_high, exact(r.param_high) + c.dp, 2, scale));
        EXPECT_TRUE(near(p.start_low, exact(r.start_low) + c.ds, 2, scale));
        EXPECT_TRUE(near(p.start_high, exact(r.start_high) + c.ds, 2, scale));
    }
}

TEST(Drag, ThePictureFollowsThePointer)
{
    const Size size{640, 480};
    const Region& r = logwide();
    const mpq_class dp = (exact(r.param_high) - exact(r.param_low)) / size.width;
    const mpq_class ds = (exact(r.start_high) - exact(r.start_low)) / size.height;
    // Dragged 64 pixels right and 48 down: what was left and above comes into view.
    const Region d = dragged(r, size, 64, 48);
    const Real48 scale = scale_of({&r, &d});
    // The bounds move against the pointer in param and with it in start, since y points down while
    // start grows upwards. Here 64 of 640 columns and 48 of 480 rows are each a tenth of the
    // range.
    EXPECT_TRUE(near(d.param_low, exact(r.param_low) - 64 * dp, 2, scale));
    EXPECT_TRUE(near(d.param_high, exact(r.param_high) - 64 * dp, 2, scale));
    EXPECT_TRUE(near(d.start_low, exact(r.start_low) + 48 * ds, 2, scale));
    EXPECT_TRUE(near(d.start_high, exact(r.start_high) + 48 * ds, 2, scale));
    // A drag that returns to where it began must give back the same region, not one that is merely
    // near.
    EXPECT_TRUE(same_region(dragged(r, size, 0, 0), r));
}

/*----------------------------------------------------------------------------
| What can be drawn
*----------------------------------------------------------------------------*/

Region region_of(Real48 a, Real48 b, Real48 c, Real48 d)
{
    // Map, iterations and colour come from logwide, so the cases built here differ from it in
    // their bounds alone.
    Region r = logwide();
    r.param_low = a;
    r.param_high = b;
    r.start_low = c;
    r.start_high = d;
    return r;
}

// x plus n units in its last place (x positive, no carry into the exponent).
Real48 ulps_above(Real48 x, int n)
{
    // The low eight bits of the image hold the exponent and the fraction starts at bit 8, so one
    // unit in the last place is 1 << 8.
    return Real48Bits::from_image(Real48Bits(x).image() + (static_cast<std::uint64_t>(n) << 8)).to_real48();
}

TEST(ResolutionProblem, RefusesWhatCannotBeDrawnAndSaysWhy)
{
    // The low byte of the first word is the exponent, and the top bit of the third is the sign.
    // Here 0x82 gives a factor of 2 and 0x7000 a fraction of 0.875, so the value is 1.875 * 2 =
    // 3.75.
    const Real48 three_75 = Real48::from_words(0x0082, 0x0000, 0x7000);
    const Real48 two = Real48::from_words(0x0082, 0x0000, 0x0000);
    const Real48 minus_one = Real48::from_words(0x0081, 0x0000, 0x8000);
    const Real48 big = Real48::from_words(0x00A1, 0x0000, 0x0000);        // 2^32
    // All fraction bits are set under exponent 0xA0, which makes 2^32 - 2^-8, the largest Real48
    // below the limit.
    const Real48 below_big = Real48::from_words(0xFFA0, 0xFFFF, 0x7FFF);  // just below 2^32
    const Real48 tiny = Real48::from_words(0x0009, 0x0000, 0x0000);       // 2^-120
    struct Case {
        const char* what;
        Region region;
        Size size;
        // Only the beginning of the message is compared.
        const char* problem;  // nullptr: drawable
    };
    // The step cases turn on units per pixel: 64 over 640 columns is 0.1 and refused, 64 over 32
    // is 2 and drawable, 1000 over 640 rows is about 1.56 and drawable, 1000 over 4000 is 0.25 and
    // refused. A bound of exactly 2^32 is already too large. In the last case 2^-120 / 640 falls
    // below 2^-128, the smallest positive value.
    const Case cases[] = {
        {"logwide", logwide(), {640, 480}, nullptr},
        {"logwide, large", logwide(), {16384, 16384}, nullptr},
        {"empty param range", region_of(two, two, minus_one, two), {640, 480}, "param range is empty"},
        {"reversed start range", region_of(minus_one, two, two, minus_one), {640, 480}, "start range is empty"},
        {"beyond 2^32", region_of(minus_one, big, minus_one, two), {640, 480}, "param range reaches beyond +-2^32"},
        {"just below 2^32", region_of(minus_one, below_big, minus_one, two), {640, 480}, nullptr},
        {"64 ulps over 640 columns",
         region_of(three_75, ulps_above(three_75, 64), minus_one, two),
         {640, 480},
         "param step"},
        {"64 ulps over 32 columns", region_of(three_75, ulps_above(three_75, 64), minus_one, two), {32, 480}, nullptr},
        {"1000 ulps over 640 rows",
         region_of(minus_one, two, three_75, ulps_above(three_75, 1000)),
         {640, 640},
         nullptr},
        {"1000 ulps over 4000 rows",
         region_of(minus_one, two, three_75, ulps_above(three_75, 1000)),
         {640, 4000},
         "start step"},
        {"step below the smallest value", region_of(Real48{}, tiny, minus_one, two), {640, 480}, "param step"},
    };
    for (const Case& c : cases) {
        const std::optional<std::string> problem = resolution_problem(c.region, c.size);
        if (c.problem == nullptr) {
            EXPECT_FALSE(problem) << c.what << ": " << problem.value_or("");
        } else {
            ASSERT_TRUE(problem) << c.what;
            EXPECT_TRUE(problem->starts_with(c.problem)) << c.what << ": " << *problem;
        }
    }
}

// 64 units of 2^-38 over 640 columns: a step of 2^-32 / 640 = 3.6379788e-13.
TEST(ResolutionProblem, NamesTheStepTheBoundAndTheSize)
{
    const Real48 three_75 = Real48::from_words(0x0082, 0x0000, 0x7000);
    const Region r = region_of(three_75, ulps_above(three_75, 64), Real48::from_words(0x0081, 0x0000, 0x8000),
                               Real48::from_words(0x0082, 0x0000, 0x0000));
    // Pins the whole sentence, figures included, where the table above looks only at its start.
    // The step and the bound are both rounded to four digits.
    EXPECT_EQ(resolution_problem(r, {640, 480}),
              "param step 3.638E-13 is finer than Real48 resolves beside 3.750E+00 at 640 columns");
}

TEST(Magnification, IsTheRatioOfTheParamRanges)
{
    const Region& r = logwide();
    // Two zooms at the same pixel halve the range twice, hence the expected ratio of 4.
    const Region z = zoomed_in_at(zoomed_in_at(r, {640, 480}, {10, 10}), {640, 480}, {10, 10});
    const std::optional<Real48> m = magnification(r, z);
    ASSERT_TRUE(m);
    // No scale is passed, so the tolerance is four units of the ratio itself, which at 4 are 2^-37
    // each.
    EXPECT_TRUE(near(*m, 4, 4));
    // The second range runs from 0 to 2^-128, so the ratio would be logwide's width times 2^128,
    // while Real48 ends just below 2^127. The answer is then empty, not a number.
    EXPECT_FALSE(magnification(r, region_of(Real48{}, Real48::from_words(0x0001, 0, 0), r.start_low, r.start_high)));
}

// The presets are the programs' table: the same names in the same order,
// each with its own program's region, and the list every help text and
// message shows is written from it.
TEST(Presets, AreTheProgramsTableInItsOrder)
{
    // Must hold before the loop, which uses one index for both tables.
    ASSERT_EQ(presets().size(), std::size(variants::all));
    for (std::size_t i = 0; i < presets().size(); ++i) {
        SCOPED_TRACE(variants::all[i].name);
        EXPECT_EQ(presets()[i].name, variants::all[i].name);
        EXPECT_TRUE(same_region(presets()[i].region, variant_region(*variants::all[i].variant)));
        EXPECT_EQ(preset_index(variants::all[i].name), i);
    }
    // The list is spelled out here, so a reordered table fails even if presets and variants still
    // agree with each other.
    EXPECT_EQ(variants::names(), "logwide, logzoom, quadwide, quadzoom, logfine8, logfine16");
    // A terminating zero follows the last character, so data() can be used as a C string.
    EXPECT_EQ(variants::names().data()[variants::names().size()], '\0');
}

}  // namespace
}  // namespace pd::explorer
