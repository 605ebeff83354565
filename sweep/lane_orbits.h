#pragma once

#include "real48/kernel_table.h"
#include "real48/lanes.h"

#include <cstddef>
#include <cstdint>

// The sweep's orbits in each kernel of real48/kernel_table.h; used by
// column_orbits.cpp.
namespace pd::sweep_lanes {

// Rows [0, stride) of one column, laid out by element index, then row:
// element k of row r is elements[k * stride + r]. Row r starts at
// elements[r] (filled in by the caller, every row up to stride). stride is a
// multiple of the kernel's group (below). Elements 1 and on come back as
// images, or as the bit patterns of the doubles that are those Real48
// values where the kernel says so (OrbitKernel::double_elements).
struct OrbitJob {
    bool logistic;         // x -> (x * param) * (1 - x); else x -> x * x + param
    bool divergence_test;  // elements beyond +-1000 are replaced by 0.0
    int iterations;        // 2..20
    std::uint64_t param;   // image
    std::size_t stride;
    std::uint64_t* elements;  // (iterations + 1) * stride
    std::uint8_t* diverged;   // stride: 1 where an element of the row was replaced
    // The sign of x_k - x_0 (-1, 0 or +1) for k in 1..iterations - 1 as
    // sign_of gives it, at [k * stride + r].
    std::int8_t* signs;  // iterations * stride
};

struct OrbitKernel {
    std::size_t group;  // rows computed together; the stride is a multiple of it
    // Returns false when an operation overflowed in some row.
    bool (*compute)(const OrbitJob& job);
    bool double_elements = false;  // elements 1 and on as doubles (real48/lane_double_algorithm.h)
};

// The orbits of that kernel of the table.
const OrbitKernel& orbit_kernel(const lanes::Kernel& kernel);

// sweep_lanes::avx2_orbits and so on, one per translation unit.
#define PD_DECLARE_ORBITS(name) extern const OrbitKernel name##_orbits;
PD_KERNEL_TABLE(PD_DECLARE_ORBITS)
#undef PD_DECLARE_ORBITS

}  // namespace pd::sweep_lanes
