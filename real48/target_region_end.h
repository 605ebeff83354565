// Closes the target region that real48/target_region.h opened: functions
// defined after it are compiled for any x86-64 again.

#if !defined(PD_TARGET_REGION_OPEN)
#error "no target region is open"
#endif
#undef PD_TARGET_REGION_OPEN
#undef PD_TARGET_FEATURES

#pragma GCC diagnostic pop
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
