// velmar-xls-reader: reads one .xls workbook through FreeXL in a process of its own, so that a
// fault of the library on a hostile file ends this short-lived process, never the program.
// It runs under a CPU time limit, an address-space limit (not under AddressSanitizer, which
// reserves terabytes) and a seccomp filter that allows reading already-named files, writing
// to its output and memory management, and nothing else: no network, no new process, no file
// written.
//
//   velmar-xls-reader FILE          the sheet names
//   velmar-xls-reader FILE INDEX    the cells of sheet INDEX (from 0)
//
// Output: records "KIND ROW COLUMN LENGTH\n" followed by LENGTH bytes of UTF-8: n a sheet name,
// c a cell's text, d a number (17 digits: the caller shows it), u a cell whose value the
// library could not give (damaged), e an error (the text says why), z the end. Nothing else
// is written to standard output.

#include "core/capture/XlsReaderLimits.h"

#include <freexl.h>
#include <seccomp.h>

#include <cerrno>
#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define VELMAR_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMAR_UNDER_ASAN 1
#endif
#endif

namespace {

void record(char kind, unsigned long row, unsigned long column, const char *data, size_t size)
{
    std::printf("%c %lu %lu %zu\n", kind, row, column, size);
    if (size > 0)
        std::fwrite(data, 1, size, stdout);
}

void record(char kind, unsigned long row, unsigned long column, const std::string &text)
{
    record(kind, row, column, text.data(), text.size());
}

[[noreturn]] void finish(int status)
{
    std::fflush(stdout);
    // No exit handlers: under the sanitizers the leak check would need threads and ptrace.
    _exit(status);
}

[[noreturn]] void fail(const std::string &why)
{
    record('e', 0, 0, why);
    record('z', 0, 0, nullptr, 0);
    finish(0);
}

void limit(int resource, rlim_t soft, rlim_t hard)
{
    const rlimit bound{soft, hard};
    if (setrlimit(resource, &bound) != 0) {
        std::perror("setrlimit");
        _exit(2);
    }
}

bool allow(scmp_filter_ctx filter, int call)
{
    return seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0) == 0;
}

// Everything the reader, the C library, iconv's modules and the sanitizers' reports need.
void confine()
{
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_KILL_PROCESS);
    if (!filter)
        _exit(2);
    bool ok = true;
    for (const int call :
         {SCMP_SYS(read), SCMP_SYS(pread64), SCMP_SYS(readv), SCMP_SYS(write), SCMP_SYS(writev), SCMP_SYS(lseek),
          SCMP_SYS(close), SCMP_SYS(fstat), SCMP_SYS(newfstatat), SCMP_SYS(stat), SCMP_SYS(lstat), SCMP_SYS(statx),
          SCMP_SYS(readlink), SCMP_SYS(readlinkat), SCMP_SYS(getdents64), SCMP_SYS(fcntl), SCMP_SYS(brk),
          SCMP_SYS(mmap), SCMP_SYS(munmap), SCMP_SYS(mremap), SCMP_SYS(mprotect), SCMP_SYS(madvise),
          SCMP_SYS(rt_sigaction), SCMP_SYS(rt_sigprocmask), SCMP_SYS(rt_sigreturn), SCMP_SYS(sigaltstack),
          SCMP_SYS(futex), SCMP_SYS(getpid), SCMP_SYS(gettid), SCMP_SYS(tgkill), SCMP_SYS(clock_gettime),
          SCMP_SYS(getrlimit), SCMP_SYS(prlimit64), SCMP_SYS(sched_yield), SCMP_SYS(getrandom),
          SCMP_SYS(exit), SCMP_SYS(exit_group)})
        ok = ok && allow(filter, call);
    // Files are opened for reading only: the workbook, iconv's conversion modules.
    const scmp_datum_t writeFlags = O_ACCMODE | O_CREAT | O_TRUNC | O_APPEND;
    ok = ok && seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(openat), 1,
                                SCMP_A2(SCMP_CMP_MASKED_EQ, writeFlags, O_RDONLY)) == 0;
    ok = ok && seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(open), 1,
                                SCMP_A1(SCMP_CMP_MASKED_EQ, writeFlags, O_RDONLY)) == 0;
    // The C library asks whether its output is a terminal.
    ok = ok && seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(ioctl), 1, SCMP_A1(SCMP_CMP_EQ, TCGETS)) == 0;
    ok = ok && seccomp_load(filter) == 0;
    seccomp_release(filter);
    if (!ok)
        _exit(2);
}

// A way for the tests to make this process misbehave after its limits are set.
void misbehaveIfAsked()
{
    const char *fault = std::getenv(velmar::XlsReaderLimits::kFaultVariable);
    if (!fault)
        return;
    const std::string what = fault;
    if (what == "loop") {
        limit(RLIMIT_CPU, 1, 2); // the tests need not wait the whole limit
        for (unsigned long n = 0;; ++n)
            asm volatile("" : : "r"(n)); // not optimised away
    }
    if (what == "crash")
        std::raise(SIGSEGV);
    if (what == "allocate") {
        for (;;) {
            auto *block = static_cast<char *>(std::malloc(64 << 20));
            if (!block)
                std::abort();
            std::memset(block, 1, 64 << 20);
        }
    }
    if (what == "network")
        std::printf("%d\n", socket(AF_INET, SOCK_STREAM, 0));
}

std::string freexlError(int code)
{
    return "FreeXL error " + std::to_string(code);
}

void sheetNames(const void *book)
{
    unsigned int sheets = 0;
    if (const int code = freexl_get_info(book, FREEXL_BIFF_SHEET_COUNT, &sheets); code != FREEXL_OK)
        fail(freexlError(code));
    if (sheets > velmar::XlsReaderLimits::kSheets)
        fail("too many sheets");
    for (unsigned short i = 0; i < sheets; ++i) {
        const char *name = nullptr;
        if (const int code = freexl_get_worksheet_name(book, i, &name); code != FREEXL_OK || !name)
            fail(freexlError(code));
        record('n', 0, 0, name);
    }
}

void sheetCells(const void *book, unsigned long index)
{
    unsigned int sheets = 0;
    if (freexl_get_info(book, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || index >= sheets)
        fail("no such sheet");
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (const int code = freexl_select_active_worksheet(book, static_cast<unsigned short>(index)); code != FREEXL_OK)
        fail(freexlError(code));
    if (const int code = freexl_worksheet_dimensions(book, &rows, &columns); code != FREEXL_OK)
        fail(freexlError(code));
    // Test only: numbers read as a damaged file's cells the library cannot give.
    const char *fault = std::getenv(velmar::XlsReaderLimits::kFaultVariable);
    const bool damagedNumbers = fault && std::string(fault) == "damaged";
    unsigned long kept = 0;
    // An .xls sheet has at most 65,536 rows of 256 columns, so the walk is bounded.
    for (unsigned int row = 0; row < rows && row < 65536; ++row) {
        for (unsigned int column = 0; column < columns && column < 256; ++column) {
            FreeXL_CellValue value;
            std::string text;
            bool readable = true;
            bool number = false;
            if (freexl_get_cell_value(book, row, static_cast<unsigned short>(column), &value) != FREEXL_OK) {
                readable = false;
            } else {
                switch (value.type) {
                case FREEXL_CELL_NULL:
                    break;
                case FREEXL_CELL_INT:
                    text = std::to_string(value.value.int_value);
                    break;
                case FREEXL_CELL_DOUBLE: {
                    char exact[40];
                    std::snprintf(exact, sizeof exact, "%.17g", value.value.double_value);
                    text = exact;
                    number = true;
                    break;
                }
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    if (value.value.text_value)
                        text.assign(value.value.text_value, strnlen(value.value.text_value, velmar::XlsReaderLimits::kCellBytes));
                    else
                        readable = false;
                    break;
                default:
                    readable = false;
                    break;
                }
            }
            if (readable && text.empty())
                continue;
            if (damagedNumbers && (value.type == FREEXL_CELL_INT || value.type == FREEXL_CELL_DOUBLE))
                readable = false;
            if (++kept > velmar::XlsReaderLimits::kCells)
                fail("the sheet has too many cells");
            record(!readable ? 'u' : number ? 'd' : 'c', row + 1, column + 1, text);
        }
    }
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2 && argc != 3) {
        std::fputs("usage: velmar-xls-reader FILE [SHEET]\n", stderr);
        return 2;
    }
    // Nothing the caller had open is reachable from here.
    if (close_range(3, ~0U, 0) != 0)
        for (int fd = 3; fd < 1024; ++fd)
            close(fd);
    limit(RLIMIT_CPU, velmar::XlsReaderLimits::kCpuSeconds, velmar::XlsReaderLimits::kCpuSeconds + 1);
#ifndef VELMAR_UNDER_ASAN
    limit(RLIMIT_AS, velmar::XlsReaderLimits::kAddressSpaceBytes, velmar::XlsReaderLimits::kAddressSpaceBytes);
#endif
    limit(RLIMIT_CORE, 0, 0);

    // Taken only as a regular file, opened without blocking: a FIFO swapped in cannot hang it.
    const int fd = open(argv[1], O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        fail("not a readable file");
    const std::string path = "/proc/self/fd/" + std::to_string(fd);

    confine();
    misbehaveIfAsked();

    const void *book = nullptr;
    if (const int code = freexl_open(path.c_str(), &book); code != FREEXL_OK)
        fail(freexlError(code));
    unsigned int protection = 0;
    if (const int code = freexl_get_info(book, FREEXL_BIFF_PASSWORD, &protection); code != FREEXL_OK)
        fail(freexlError(code));
    if (protection != FREEXL_BIFF_PLAIN)
        fail("the workbook is protected by a password");
    if (argc == 2) {
        sheetNames(book);
    } else {
        char *end = nullptr;
        errno = 0;
        const unsigned long index = std::strtoul(argv[2], &end, 10);
        if (errno != 0 || *end != '\0' || index > 65535)
            fail("bad sheet index");
        sheetCells(book, index);
    }
    record('z', 0, 0, nullptr, 0);
    finish(0);
}
