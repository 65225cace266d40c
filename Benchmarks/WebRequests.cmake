# GETs of 1 MB and 50 MB from one loopback server through WWW (the worker transfer and the body
# buffer), against libcurl's easy interface reading into a std::string.
find_package(PkgConfig REQUIRED)
pkg_check_modules(BENCH_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
find_package(CURL REQUIRED)
mirel_add_benchmark(bench_webrequests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/WebRequestsBenchmark.cpp ${CMAKE_CURRENT_SOURCE_DIR}/BenchMain.cpp
  LIBS mirel_baseclasses mirel_web mirel_registration PkgConfig::BENCH_HTTPLIB CURL::libcurl)
