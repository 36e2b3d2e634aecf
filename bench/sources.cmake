# Benchmarks of the hot paths, on the examples with the generated atomic
# data. xrf_bench(name library): bench/<name>.cc linked with the library.
function(xrf_bench name library)
  add_executable(${name} ${CMAKE_CURRENT_SOURCE_DIR}/${name}.cc)
  target_link_libraries(${name} PRIVATE ${library} benchmark::benchmark)
  target_compile_definitions(${name} PRIVATE
    XRF_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    XRF_ATOMDATA_DIR="${XRF_ATOMDATA_DIR}")
  add_dependencies(${name} atomdata)
endfunction()

# The intensity of one line of the steel example.
xrf_bench(intensity_bench xrf_intensity_programs)
# intlayer on the zinc-coated steel of examples/intlayer and on stacks of 2
# to 10 layers.
xrf_bench(intlayer_bench xrf_intensity_programs)
# The composition fit on the rxifit example.
xrf_bench(fit_bench xrf_fit)
# The scatter terms and intscat's loop on the steel example, with the
# generated form factors, and rxifit's second objective on its example.
xrf_bench(scatter_bench xrf_fit)
