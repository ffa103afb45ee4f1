#pragma once

#include <bit>
#include <mutex>
#include <string>

namespace velmar {

// A library the program needs for one kind of file only, opened at its first call instead of
// at every start: libzip and libxlsxwriter, with OpenSSL's libcrypto behind them, cost each
// start some 1.5 ms for files most starts never touch. The program defines the functions it
// calls (capture/ZipOnDemand.cpp, scoring/XlsxWriterOnDemand.cpp), each handing the call on to
// the library's own. The library is installed with the program: one that cannot be opened, or
// lacks a function, ends the program with the loader's message, as it would have at start.
class OnDemandLibrary
{
public:
    explicit constexpr OnDemandLibrary(const char *soname)
        : m_soname(soname)
    {
    }
    OnDemandLibrary(const OnDemandLibrary &) = delete;
    OnDemandLibrary &operator=(const OnDemandLibrary &) = delete;

    // The library's own Function, found by name once.
    template <auto Function, typename... Args>
    auto call(const char *name, Args... args)
    {
        static const auto own = std::bit_cast<decltype(Function)>(find(name));
        return own(args...);
    }

private:
    void *find(const char *name);

    const char *m_soname;
    std::once_flag m_opening;
    void *m_handle = nullptr;
    std::string m_openError;
};

} // namespace velmar

// The body of a function the program defines in the library's stead.
#define VELMAR_ON_DEMAND(library, function, ...) return library.call<function>(#function __VA_OPT__(, ) __VA_ARGS__)
