# Benchmarks of the hot paths, on the steel example with the generated
# atomic data.
add_executable(intensity_bench ${CMAKE_CURRENT_SOURCE_DIR}/intensity_bench.cc)
target_link_libraries(intensity_bench PRIVATE xrf_intensity_programs benchmark::benchmark)
target_compile_definitions(intensity_bench PRIVATE
  XRF_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
  XRF_ATOMDATA_DIR="${XRF_ATOMDATA_DIR}")
add_dependencies(intensity_bench atomdata)

# intlayer on the zinc-coated steel of examples/intlayer and on stacks of 2
# to 10 layers.
add_executable(intlayer_bench ${CMAKE_CURRENT_SOURCE_DIR}/intlayer_bench.cc)
target_link_libraries(intlayer_bench PRIVATE xrf_intensity_programs benchmark::benchmark)
target_compile_definitions(intlayer_bench PRIVATE
  XRF_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
  XRF_ATOMDATA_DIR="${XRF_ATOMDATA_DIR}")
add_dependencies(intlayer_bench atomdata)
