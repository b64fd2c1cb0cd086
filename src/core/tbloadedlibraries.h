#pragma once

#include <cstddef>

// Memory upkeep of the libraries the process has loaded.
//
// Both calls take pages out of the resident set that are clean copies of a
// library file: read-only segments, never a writable one (whose relocated
// constants exist nowhere else) and never a library whose code was relocated
// in place. A page needed again is brought back from the file, so nothing the
// program does changes; at worst a page is read back from the page cache.
// On systems without dl_iterate_phdr both do nothing and return 0.
class TBLoadedLibraries
{
public:
    // The relocation tables of every loaded library, once the dynamic linker
    // has applied them: it never reads them again (the lazy binding of a
    // library loaded without immediate binding reads its own back). The
    // browser engine's table alone is about 9.5 MiB. Returns the bytes of the
    // pages released, resident or not.
    static std::size_t releaseRelocationTables();

    // Every read-only page (code and constants) of the library that holds
    // address: for a library that runs far more code to start than it needs
    // afterwards. Returns the bytes of the pages released, resident or not; 0
    // when no loaded library holds address.
    static std::size_t releaseReadOnlyPages(const void* address);

    // The process's resident memory in bytes (0 where the system does not say).
    static std::size_t residentBytes();

private:
    TBLoadedLibraries() = delete;
};
