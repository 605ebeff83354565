# The number types the sweep benchmark compares Real48 with, and the light
# backend it runs them on, as one library: pd_sweep_peers. It is defined only
# when MPFR (with GMP) and the Boost headers are found; users test for the
# target. Included by the benchmark and by its tests, whichever comes first.
include_guard(GLOBAL)

find_package(Boost 1.74 QUIET)
find_path(PD_MPFR_INCLUDE_DIR mpfr.h)
# The static archives where there are any: linked into the executable, MPFR's
# thread-local state is reached directly instead of through __tls_get_addr,
# and its calls skip the PLT, which makes it a noticeably faster peer.
find_library(PD_MPFR_LIBRARY NAMES libmpfr.a mpfr)
find_library(PD_GMP_LIBRARY NAMES libgmp.a gmp)

if(Boost_FOUND AND PD_MPFR_INCLUDE_DIR AND PD_MPFR_LIBRARY AND PD_GMP_LIBRARY)
  add_library(pd_sweep_peers STATIC ${CMAKE_CURRENT_LIST_DIR}/bench_platform.cpp)
  target_include_directories(pd_sweep_peers PUBLIC ${PROJECT_SOURCE_DIR})
  target_include_directories(pd_sweep_peers SYSTEM PUBLIC ${PD_MPFR_INCLUDE_DIR})
  target_link_libraries(pd_sweep_peers
    PUBLIC pd_sweep pd_platform Boost::headers ${PD_MPFR_LIBRARY} ${PD_GMP_LIBRARY}
    PRIVATE pd_warnings)
else()
  message(STATUS "MPFR, GMP or Boost not found: no sweep comparison with other number types")
endif()
