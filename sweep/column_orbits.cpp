#include "sweep/column_orbits.h"

#include "real48/bits.h"
#include "real48/compare.h"
#include "real48/real48_bits.h"
#include "sweep/constants.h"
#include "sweep/lane_orbits.h"
#include "real48/lane_kernels.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

// Only for the constants below; the algorithm runs in the kernels' own files.
#include "real48/lane_algorithm.h"
#include "sweep/lane_orbit_algorithm.h"

// The constants of the lane algorithm are those of the scalar sweep.
static_assert(pd::sweep_lanes::algorithm::one_image == pd::Real48Bits(pd::one).image());
static_assert(pd::sweep_lanes::algorithm::max_iterations == pd::max_iterations);
static_assert(pd::sweep_lanes::algorithm::divergence_limit_key
              == pd::detail::magnitude_key(pd::Real48Bits(pd::divergence_limit)));

namespace pd {

namespace sweep_lanes {

namespace {

struct TableEntry {
    const lanes::Kernel* kernel;
    const OrbitKernel* orbits;
};

#define PD_TABLE_ENTRY(name) TableEntry{&lanes::name##_kernel, &name##_orbits},
constexpr TableEntry table[] = {PD_KERNEL_TABLE(PD_TABLE_ENTRY)};
#undef PD_TABLE_ENTRY

}  // namespace

// Matches by address, so the argument must be the listed kernel object itself, not a copy.
const OrbitKernel& orbit_kernel(const lanes::Kernel& kernel)
{
    for (const TableEntry& e : table)
        if (e.kernel == &kernel)
            return *e.orbits;
    return *table[std::size(table) - 1].orbits;  // not reached: every kernel is in the table
}

}  // namespace sweep_lanes

bool computes_rows_side_by_side(const lanes::Kernel& kernel) { return sweep_lanes::orbit_kernel(kernel).group > 1; }

namespace {

// The image of a double that is zero or a Real48 value: the exponent bias
// differs by 1023 - 129, the 40-bit significand lies above the double's 13
// lowest bits.
std::uint64_t image_of_double(std::uint64_t bits)
{
    const std::uint64_t magnitude = bits & ~(std::uint64_t{1} << 63);
    if (magnitude == 0)
        return 0;
    const std::uint64_t exponent = (magnitude >> 52) - (1023 - 129);
    return (magnitude >> 5 & 0x7FFF'FFFF'FF00) | (bits >> 16 & 0x8000'0000'0000) | exponent;
}

}  // namespace

Real48 ColumnOrbits::element(int k, std::size_t row) const
{
    const std::uint64_t e = m_elements[at(k, row)];
    return Real48Bits::from_image(k > 0 && m_double_elements ? image_of_double(e) : e).to_real48();
}

ColumnOrbits::Signs ColumnOrbits::signs_of(std::size_t row) const
{
    Signs s{};
    for (int k = 1; k < m_iterations; ++k)
        s[static_cast<std::size_t>(k)] = static_cast<std::int8_t>(sign(k, row));
    return s;
}

// Signs +1, -1, +1 at k = 1..3 against previous +1, +1, -1 give 2. As k starts at 1, the result 0
// is free to mean no change.
int ColumnOrbits::crossing_against(const Signs& previous, std::size_t row) const
{
    for (int k = 1; k < m_iterations; ++k)
        if (sign(k, row) != previous[static_cast<std::size_t>(k)])
            return k;
    return 0;
}

bool compute_column_orbits(const lanes::Kernel& kernel, const SweepVariant& variant, Real48 param,
                           std::span<const Real48> starts, ColumnOrbits& out)
{
    if (!iterations_in_range(variant))
        return false;
    const sweep_lanes::OrbitKernel& orbits = sweep_lanes::orbit_kernel(kernel);
    const std::size_t rows = starts.size();
    const std::size_t stride = std::max<std::size_t>(1, (rows + orbits.group - 1) / orbits.group) * orbits.group;
    const int iterations = variant.iterations;
    const std::size_t elements = static_cast<std::size_t>(iterations + 1) * stride;
    out.m_rows = rows;
    out.m_stride = stride;
    out.m_iterations = iterations;
    out.m_double_elements = orbits.double_elements;
    out.m_elements.resize(elements);
    out.m_diverged.resize(stride);
    out.m_signs.resize(elements);
    out.m_crossing.resize(stride);

    // The rows past the last are padded with the last start: they overflow
    // exactly when it does.
    for (std::size_t r = 0; r < rows; ++r)
        out.m_elements[r] = Real48Bits(starts[r]).image();
    for (std::size_t r = rows; r < stride; ++r)
        out.m_elements[r] = rows == 0 ? 0 : out.m_elements[rows - 1];
    const sweep_lanes::OrbitJob job{
        .logistic = variant.map_kind == MapKind::logistic,
        .divergence_test = variant.divergence_test,
        .iterations = iterations,
        .param = Real48Bits(param).image(),
        .stride = stride,
        .elements = out.m_elements.data(),
        .diverged = out.m_diverged.data(),
        .signs = out.m_signs.data(),
    };
    if (!orbits.compute(job))
        return false;

    first_sign_changes(out.m_signs.data(), stride, rows, iterations, out.m_crossing.data());
    return true;
}

}  // namespace pd
