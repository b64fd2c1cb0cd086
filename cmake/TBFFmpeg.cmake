# FFmpeg as the media code links it: the target tb_ffmpeg.
#
# FFmpeg's libraries pull in some eighty others (codecs, network and subtitle
# libraries), and mapping them costs every start about 17 MiB of resident
# memory, though most runs never play a sound. Where the trampolines can be
# built (x86-64 Linux), tb_ffmpeg is a small library with one trampoline per
# FFmpeg function that loads FFmpeg on the first call
# (src/FFmpegMediaPlayer/loader/); elsewhere it links FFmpeg as usual.
pkg_check_modules(TB_FFMPEG REQUIRED IMPORTED_TARGET GLOBAL
  libavformat libavcodec libavutil libswscale libswresample)

set(tb_ffmpeg_lazy_default OFF)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(tb_ffmpeg_lazy_default ON)
endif()
option(TB_FFMPEG_LAZY "Load FFmpeg on its first call instead of at start" ${tb_ffmpeg_lazy_default})

if(TB_FFMPEG_LAZY)
  enable_language(ASM)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(loader_dir "${PROJECT_SOURCE_DIR}/src/FFmpegMediaPlayer/loader")
  set(generated_dir "${CMAKE_BINARY_DIR}/ffmpeg-lazy")
  add_custom_command(
    OUTPUT "${generated_dir}/trampolines.S" "${generated_dir}/table.cpp"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${generated_dir}"
    COMMAND Python3::Interpreter "${loader_dir}/generate.py"
            "${generated_dir}/trampolines.S" "${generated_dir}/table.cpp" ${TB_FFMPEG_LINK_LIBRARIES}
    DEPENDS "${loader_dir}/generate.py" ${TB_FFMPEG_LINK_LIBRARIES}
    COMMENT "FFmpeg trampolines"
    VERBATIM)
  add_library(tb_ffmpeg STATIC
    "${generated_dir}/trampolines.S" "${generated_dir}/table.cpp" "${loader_dir}/resolver.cpp")
  target_include_directories(tb_ffmpeg INTERFACE ${TB_FFMPEG_INCLUDE_DIRS})
  target_link_libraries(tb_ffmpeg PRIVATE ${CMAKE_DL_LIBS})
else()
  add_library(tb_ffmpeg INTERFACE)
  target_link_libraries(tb_ffmpeg INTERFACE PkgConfig::TB_FFMPEG)
endif()
