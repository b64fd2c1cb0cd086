// Loads FFmpeg on its first call and finds each function the trampolines of
// generate.py stand for. Plain C++: it runs inside whatever thread made the
// first call, before any of FFmpeg is there.
#include <dlfcn.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <mutex>

extern "C" {
extern const char* const tb_ffmpeg_libraries[];
extern const std::size_t tb_ffmpeg_library_count;
extern const char* const tb_ffmpeg_names[];
extern const unsigned char tb_ffmpeg_owners[];
extern const std::size_t tb_ffmpeg_function_count;
extern void* tb_ffmpeg_slots[];
void* tb_ffmpeg_resolve(int index);
}

namespace {

constexpr std::size_t MaxLibraries = 8;
void* handles[MaxLibraries] = {};

[[noreturn]] void fail(const char* what, const char* name, const char* detail)
{
    // The program was built against these libraries: without them a media
    // call has nothing to run, like a start with a library missing.
    std::fprintf(stderr, "cannot %s %s: %s\n", what, name, detail ? detail : "unknown error");
    std::abort();
}

void loadLibraries()
{
    for (std::size_t i = 0; i < tb_ffmpeg_library_count && i < MaxLibraries; ++i) {
        handles[i] = dlopen(tb_ffmpeg_libraries[i], RTLD_NOW | RTLD_LOCAL);
        if (!handles[i])
            fail("load", tb_ffmpeg_libraries[i], dlerror());
    }
}

} // namespace

extern "C" void* tb_ffmpeg_resolve(int index)
{
    static std::once_flag loaded;
    std::call_once(loaded, loadLibraries);
    if (index < 0 || std::size_t(index) >= tb_ffmpeg_function_count)
        std::abort();
    void* address = dlsym(handles[tb_ffmpeg_owners[index]], tb_ffmpeg_names[index]);
    if (!address)
        fail("find", tb_ffmpeg_names[index], dlerror());
    // Two threads that resolve the same function store the same address.
    __atomic_store_n(&tb_ffmpeg_slots[index], address, __ATOMIC_RELEASE);
    return address;
}
