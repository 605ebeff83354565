// The lane algorithm with one lane per vector, in plain 64-bit integers: the
// kernel for any x86-64, and the model the other lane types follow.

#include "real48/bits.h"
#include "real48/lane_kernels.h"

#include <bit>
#include <cstddef>
#include <cstdint>

#include "real48/lane_algorithm.h"
#include "real48/lane_type_scalar.h"

namespace pd::lanes::detail {

namespace {

using A = scalar::Lanes;

bool supported() { return true; }

}  // namespace

const Kernel scalar_kernel {
    .isa = Isa::scalar,
    .name = "scalar",
    .requires_isa = "",
    .width = A::width,
    .supported = &supported,
    .add = &algorithm::apply<A, &algorithm::add<A>>,
    .subtract = &algorithm::apply<A, &algorithm::subtract<A>>,
    .multiply = &algorithm::apply<A, &algorithm::multiply<A>>,
};

}  // namespace pd::lanes::detail
