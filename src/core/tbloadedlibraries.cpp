#include "core/tbloadedlibraries.h"

#if defined(__linux__) && defined(__GLIBC__)
#include <elf.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

namespace {

struct Range
{
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
};

struct Tables
{
    Range rela;   // DT_RELA: applied when the library is loaded
    Range relr;   // DT_RELR: packed relative relocations, the same
    Range plt;    // DT_JMPREL: read again by lazy binding
    bool bindsNow = false;
    bool relocatesText = false;
};

struct Walk
{
    std::uintptr_t pageSize = 4096;
    std::uintptr_t address = 0;   // releaseReadOnlyPages: the library's address
    std::size_t released = 0;
};

const ElfW(Dyn)* dynamicSection(const dl_phdr_info* info)
{
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        if (info->dlpi_phdr[i].p_type == PT_DYNAMIC)
            return reinterpret_cast<const ElfW(Dyn)*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
    }
    return nullptr;
}

// The dynamic linker stores the tables' addresses relocated on this system;
// the vDSO's stay offsets from the library's base.
std::uintptr_t tableAddress(const dl_phdr_info* info, std::uintptr_t value)
{
    return value < info->dlpi_addr ? value + info->dlpi_addr : value;
}

Tables readDynamic(const dl_phdr_info* info, const ElfW(Dyn)* dynamic)
{
    Tables tables;
    std::uintptr_t relaSize = 0, relrSize = 0, pltSize = 0;
    for (const ElfW(Dyn)* entry = dynamic; entry->d_tag != DT_NULL; ++entry) {
        const auto value = static_cast<std::uintptr_t>(entry->d_un.d_val);
        switch (entry->d_tag) {
        case DT_RELA: tables.rela.begin = tableAddress(info, value); break;
        case DT_RELASZ: relaSize = value; break;
#ifdef DT_RELR
        case DT_RELR: tables.relr.begin = tableAddress(info, value); break;
        case DT_RELRSZ: relrSize = value; break;
#endif
        case DT_JMPREL: tables.plt.begin = tableAddress(info, value); break;
        case DT_PLTRELSZ: pltSize = value; break;
        case DT_BIND_NOW: tables.bindsNow = true; break;
        case DT_FLAGS:
            tables.bindsNow |= (value & DF_BIND_NOW) != 0;
            tables.relocatesText |= (value & DF_TEXTREL) != 0;
            break;
        case DT_FLAGS_1: tables.bindsNow |= (value & DF_1_NOW) != 0; break;
        case DT_TEXTREL: tables.relocatesText = true; break;
        default: break;
        }
    }
    tables.rela.end = tables.rela.begin ? tables.rela.begin + relaSize : 0;
    tables.relr.end = tables.relr.begin ? tables.relr.begin + relrSize : 0;
    tables.plt.end = tables.plt.begin ? tables.plt.begin + pltSize : 0;
    return tables;
}

// Calls visit with each read-only loaded segment of the library.
template<typename Visit>
void forEachReadOnlySegment(const dl_phdr_info* info, Visit visit)
{
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type == PT_LOAD && (segment.p_flags & PF_W) == 0)
            visit(Range{info->dlpi_addr + segment.p_vaddr,
                        info->dlpi_addr + segment.p_vaddr + segment.p_filesz});
    }
}

// The whole pages of range, when it lies inside one read-only segment.
void release(const dl_phdr_info* info, Range range, Walk& walk)
{
    if (range.begin == 0 || range.end <= range.begin)
        return;
    bool inside = false;
    forEachReadOnlySegment(info, [&](Range segment) {
        inside |= range.begin >= segment.begin && range.end <= segment.end;
    });
    if (!inside)
        return;
    const std::uintptr_t first = (range.begin + walk.pageSize - 1) & ~(walk.pageSize - 1);
    const std::uintptr_t last = range.end & ~(walk.pageSize - 1);
    if (last > first && madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED) == 0)
        walk.released += last - first;
}

int releaseTables(dl_phdr_info* info, std::size_t, void* data)
{
    auto& walk = *static_cast<Walk*>(data);
    const ElfW(Dyn)* dynamic = dynamicSection(info);
    if (dynamic == nullptr)
        return 0;
    const Tables tables = readDynamic(info, dynamic);
    if (tables.relocatesText)
        return 0;
    release(info, tables.rela, walk);
    release(info, tables.relr, walk);
    if (tables.bindsNow)
        release(info, tables.plt, walk);
    return 0;
}

int releaseLibrary(dl_phdr_info* info, std::size_t, void* data)
{
    auto& walk = *static_cast<Walk*>(data);
    bool holds = false;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        const std::uintptr_t begin = info->dlpi_addr + segment.p_vaddr;
        holds |= segment.p_type == PT_LOAD && walk.address >= begin && walk.address < begin + segment.p_memsz;
    }
    if (!holds)
        return 0;
    // A library whose code was relocated in place: its read-only pages may
    // hold the only copy of what the linker wrote.
    const ElfW(Dyn)* dynamic = dynamicSection(info);
    if (dynamic == nullptr || readDynamic(info, dynamic).relocatesText)
        return 1;
    forEachReadOnlySegment(info, [&](Range segment) { release(info, segment, walk); });
    return 1;
}

Walk newWalk(const void* address = nullptr)
{
    Walk walk;
    walk.pageSize = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    walk.address = reinterpret_cast<std::uintptr_t>(address);
    return walk;
}

}  // namespace

std::size_t TBLoadedLibraries::releaseRelocationTables()
{
    Walk walk = newWalk();
    dl_iterate_phdr(releaseTables, &walk);
    return walk.released;
}

std::size_t TBLoadedLibraries::releaseReadOnlyPages(const void* address)
{
    if (address == nullptr)
        return 0;
    Walk walk = newWalk(address);
    dl_iterate_phdr(releaseLibrary, &walk);
    return walk.released;
}

std::size_t TBLoadedLibraries::residentBytes()
{
    // The second field of statm is the resident set in pages.
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr)
        return 0;
    unsigned long size = 0, resident = 0;
    const bool read = std::fscanf(statm, "%lu %lu", &size, &resident) == 2;
    std::fclose(statm);
    return read ? resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) : 0;
}

#else

std::size_t TBLoadedLibraries::residentBytes()
{
    return 0;
}

std::size_t TBLoadedLibraries::releaseRelocationTables()
{
    return 0;
}

std::size_t TBLoadedLibraries::releaseReadOnlyPages(const void*)
{
    return 0;
}

#endif
