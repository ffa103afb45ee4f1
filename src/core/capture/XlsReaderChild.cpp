// velmar-xls-reader: reads one .xls workbook through FreeXL in a process of its own, so that a
// fault of the library on a hostile file ends this short-lived process, never the program.
// The caller opens the workbook and hands over its descriptor: this process opens no file.
// It runs under a CPU time limit, an address-space limit (not under AddressSanitizer, which
// reserves terabytes) and a seccomp filter that allows reading and writing the descriptors it
// has, and memory that is never executable; nothing else: no file opened, no network, no new
// process.
//
//   velmar-xls-reader FD          the sheet names of the workbook open on descriptor FD
//   velmar-xls-reader FD INDEX    the cells of sheet INDEX (from 0)
//
// Output: records "KIND ROW COLUMN LENGTH\n" followed by LENGTH bytes of UTF-8: n a sheet name,
// c a cell's text, d a number (17 digits: the caller shows it), u a cell whose value the
// library could not give (damaged), e an error (the text says why), z the end. Nothing else
// is written to standard output.

#include "core/capture/XlsReaderLimits.h"

#include <freexl.h>
#include <iconv.h>
#include <seccomp.h>

#include <cerrno>
#include <cinttypes>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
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

// The workbook's descriptor here, and the name under which FreeXL, which opens files by path
// only (freexl_open, freexl_open_info), is given it.
constexpr int kWorkbookFd = 3;
constexpr const char *kWorkbookName = "velmar-xls-reader:workbook";

} // namespace

// FreeXL's one fopen, of the name handed to freexl_open, takes the workbook's descriptor; any
// other name is refused. This program's own definition comes before the C library's for the
// libraries it loads, so FreeXL never asks the system to open a file.
extern "C" FILE *fopen(const char *__restrict path, const char *__restrict mode)
{
    if (!path || !mode || std::strcmp(path, kWorkbookName) != 0 || std::strcmp(mode, "rb") != 0
        || lseek(kWorkbookFd, 0, SEEK_SET) != 0) {
        errno = EACCES;
        return nullptr;
    }
    return fdopen(kWorkbookFd, "rb");
}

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

// The character sets FreeXL converts from (a workbook's code page, UTF-16 for its texts). iconv
// loads a module for each when first asked, opening and mapping it executable: done here before
// the filter, the conversions kept open so that the modules stay. A name the C library lacks
// (CP720, MacRoman) fails later as it fails here, without opening anything.
void loadConversions()
{
    for (const char *from :
         {"UTF-16LE", "CP437", "CP720", "CP737", "CP775", "CP850", "CP852", "CP855", "CP857", "CP858", "CP860",
          "CP861", "CP862", "CP863", "CP864", "CP865", "CP866", "CP869", "CP874", "CP932", "CP936", "CP949", "CP950",
          "CP1250", "CP1251", "CP1252", "CP1253", "CP1254", "CP1255", "CP1256", "CP1257", "CP1258", "CP1361",
          "MacRoman", "ASCII"})
        (void)iconv_open("UTF-8", from); // never closed: its module stays loaded until the process ends
}

bool allow(scmp_filter_ctx filter, int call)
{
    return seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0) == 0;
}

// Everything the reader, the C library and the sanitizers' reports need once the workbook is
// open and iconv's modules are loaded: no open, no path looked up, no executable memory.
void confine()
{
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_KILL_PROCESS);
    if (!filter)
        _exit(2);
    bool ok = true;
    for (const int call :
         {SCMP_SYS(read), SCMP_SYS(pread64), SCMP_SYS(readv), SCMP_SYS(write), SCMP_SYS(writev), SCMP_SYS(lseek),
          SCMP_SYS(close), SCMP_SYS(fstat), SCMP_SYS(fcntl), SCMP_SYS(brk), SCMP_SYS(munmap), SCMP_SYS(mremap),
          SCMP_SYS(madvise), SCMP_SYS(rt_sigaction), SCMP_SYS(rt_sigprocmask), SCMP_SYS(rt_sigreturn),
          SCMP_SYS(sigaltstack), SCMP_SYS(futex), SCMP_SYS(getpid), SCMP_SYS(gettid), SCMP_SYS(tgkill),
          SCMP_SYS(clock_gettime), SCMP_SYS(getrlimit), SCMP_SYS(prlimit64), SCMP_SYS(sched_yield),
          SCMP_SYS(getrandom), SCMP_SYS(exit), SCMP_SYS(exit_group)})
        ok = ok && allow(filter, call);
    // The C library's fstat: a descriptor's status (AT_EMPTY_PATH), never a path's.
    ok = ok && seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(newfstatat), 1,
                                SCMP_A3(SCMP_CMP_MASKED_EQ, AT_EMPTY_PATH, AT_EMPTY_PATH)) == 0;
    // Memory to read and write, never to execute: no code of the file's making can run.
    for (const int call : {SCMP_SYS(mmap), SCMP_SYS(mprotect)})
        ok = ok && seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 1, SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0)) == 0;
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
    if (what == "open")
        std::printf("%d\n", open("/etc/hostname", O_RDONLY | O_CLOEXEC));
    if (what == "mmap-exec")
        std::printf("%p\n", mmap(nullptr, 4096, PROT_READ | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    if (what == "mprotect-exec") {
        void *page = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        std::printf("%d\n", mprotect(page, 4096, PROT_READ | PROT_EXEC));
    }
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
    for (unsigned int i = 0; i < sheets; ++i) { // at most kSheets: an unsigned short holds it
        const char *name = nullptr;
        if (const int code = freexl_get_worksheet_name(book, static_cast<unsigned short>(i), &name);
            code != FREEXL_OK || !name)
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
        std::fputs("usage: velmar-xls-reader FD [SHEET]\n", stderr);
        return 2;
    }
    // The workbook's descriptor at its place, and nothing else the caller had open.
    char *end = nullptr;
    errno = 0;
    const long given = std::strtol(argv[1], &end, 10);
    if (errno != 0 || *end != '\0' || given < kWorkbookFd || given > INT_MAX
        || (given != kWorkbookFd && dup2(int(given), kWorkbookFd) != kWorkbookFd))
        fail("not a readable file");
    if (close_range(kWorkbookFd + 1, ~0U, 0) != 0)
        for (int fd = kWorkbookFd + 1; fd < 1024; ++fd)
            close(fd);
    limit(RLIMIT_CPU, velmar::XlsReaderLimits::kCpuSeconds, velmar::XlsReaderLimits::kCpuSeconds + 1);
#ifndef VELMAR_UNDER_ASAN
    limit(RLIMIT_AS, velmar::XlsReaderLimits::kAddressSpaceBytes, velmar::XlsReaderLimits::kAddressSpaceBytes);
#endif
    limit(RLIMIT_CORE, 0, 0);

    // Taken only as a regular file open for reading.
    struct stat info;
    const int access = fcntl(kWorkbookFd, F_GETFL);
    if (access < 0 || (access & O_ACCMODE) != O_RDONLY || fstat(kWorkbookFd, &info) != 0 || !S_ISREG(info.st_mode))
        fail("not a readable file");

    loadConversions();
    confine();
    misbehaveIfAsked();

    const void *book = nullptr;
    if (const int code = freexl_open(kWorkbookName, &book); code != FREEXL_OK)
        fail(freexlError(code));
    unsigned int protection = 0;
    if (const int code = freexl_get_info(book, FREEXL_BIFF_PASSWORD, &protection); code != FREEXL_OK)
        fail(freexlError(code));
    if (protection != FREEXL_BIFF_PLAIN)
        fail("the workbook is protected by a password");
    if (argc == 2) {
        sheetNames(book);
    } else {
        errno = 0;
        const unsigned long index = std::strtoul(argv[2], &end, 10);
        if (errno != 0 || *end != '\0' || index > 65535)
            fail("bad sheet index");
        sheetCells(book, index);
    }
    record('z', 0, 0, nullptr, 0);
    finish(0);
}
