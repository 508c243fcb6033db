/*
 * Writes a text report when a fatal signal hits the process. The crashed thread may hold the
 * heap's lock or have a damaged stack, so install() does beforehand what allocates, locks or reads
 * the environment, and leaves the results in fixed global buffers. The handler builds its text
 * from these in stack buffers: the first thread to arrive picks a free file name and writes the
 * head, registers, backtrace and memory map. After that the signal is raised again and ends the
 * process.
 */
#include "minidump.h"

#include "fdio.h"
#include "logger.h"
#include "paths.h"
#include "uniquefd.h"

#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// SIGABRT brings in abort(), and with it failed assertions and, by default, uncaught C++
// exceptions.
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kMaxBacktraceFrames = 64;
// Dumps that crash in the same second get "-1" ... "-99".
constexpr int kMaxNameAttempts = 100;
// Enough for backtrace_symbols_fd and our own frames on a blown stack.
constexpr size_t kAltStackBytes = 64 * 1024;
// A folder or log path that does not fit is left out whole, not cut: its buffer stays empty, and
// the handler takes an empty string as nothing to use.
constexpr size_t kPathBytes = 512;

// Prepared by install(), read-only afterwards.
char g_tempFolders[2][kPathBytes];  // "<tmp>/kx", then "<tmp>/kx-<uid>"
// Unlike the paths, a long name is cut, at 255 bytes.
char g_baseName[256];
// Seconds to add to UTC: 28800 for a zone eight hours ahead. Stays 0, and the times UTC, when the
// local time cannot be had.
long g_utcOffsetSec = 0;
// The log file, opened by the handler itself: it finds the file the log has
// rotated to, and opens no pipe, link or folder put in its place.
char g_logPath[kPathBytes];
// Static, since a thread that has overflowed its stack has no room left for the handler's frames.
alignas(16) char g_altStack[kAltStackBytes];
// Set once and not cleared again, so a process writes at most one dump.
std::atomic_flag g_dumping = ATOMIC_FLAG_INIT;

// Text built in a fixed buffer: no allocation, no stdio.
class SignalSafeText {
public:
    // The size must be at least 1, as the terminator is written at once. The buffer belongs to the
    // caller and has to outlive this object.
    SignalSafeText(char* buffer, size_t size) : m_buffer(buffer), m_size(size) { m_buffer[0] = '\0'; }

    SignalSafeText& add(const char* text)
    {
        // One byte stays free for the terminator. With a size of 4, "abcd" is stored as "abc" and
        // the overflow flag is set; later calls do not clear it.
        while (*text && m_length + 1 < m_size)
            m_buffer[m_length++] = *text++;
        m_overflow = m_overflow || *text;
        m_buffer[m_length] = '\0';
        return *this;
    }
    SignalSafeText& addDecimal(uint64_t value, int minDigits = 1)
    {
        char digits[24];
        int n = 0;
        // Produces the digits from the last to the first, padding with zeros up to minDigits: 7
        // with two digits is collected as '7', '0' and turned round into "07". The largest value
        // has 20 digits; minDigits must not exceed 23, to leave room for the terminator.
        do {
            digits[n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0 || n < minDigits);
        char text[24];
        for (int i = 0; i < n; ++i)
            text[i] = digits[n - 1 - i];
        text[n] = '\0';
        return add(text);
    }
    SignalSafeText& addHex(uint64_t value)
    {
        // Always sixteen digits, highest first: 255 becomes 0x00000000000000ff. Prefix, digits and
        // terminator fill the 19 bytes.
        char text[19] = "0x";
        for (int i = 0; i < 16; ++i)
            text[2 + i] = "0123456789abcdef"[(value >> (60 - 4 * i)) & 0xF];
        text[18] = '\0';
        return add(text);
    }

    const char* text() const { return m_buffer; }
    size_t length() const { return m_length; }
    bool overflowed() const { return m_overflow; }

private:
    char* m_buffer;
    size_t m_size;
    size_t m_length = 0;
    bool m_overflow = false;
};

void writeText(int fd, const SignalSafeText& text)
{
    kxplat::writeAll(fd, text.text(), text.length());
}

// Local calendar time without localtime_r (which may lock): the offset to
// UTC was taken at install.
struct CivilTime {
    // month runs from 1 to 12 and day from 1; weekday is 0 for Sunday, as the name tables in
    // logErrorLine expect.
    int year, month, day, hour, minute, second, weekday;
};

CivilTime civilTime(time_t utc)
{
    const int64_t local = static_cast<int64_t>(utc) + g_utcOffsetSec;
    int64_t days = local / 86400;
    int64_t secs = local % 86400;
    // C++ division rounds toward zero, so moments before 1970 leave a negative remainder. For -1
    // second, days 0 and secs -1 become days -1 and secs 86399.
    if (secs < 0) {
        secs += 86400;
        --days;
    }
    CivilTime t {};
    t.hour = static_cast<int>(secs / 3600);
    t.minute = static_cast<int>(secs / 60 % 60);
    t.second = static_cast<int>(secs % 60);
    // The 11 is Thursday's 4 plus 7, which keeps the sum positive when the remainder is as low as
    // -6. Day 0 gives 11 % 7 = 4.
    t.weekday = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    // Days since 1970-01-01 to year, month, day (proleptic Gregorian).
    const int64_t z = days + 719468;
    // z counts days from 1 March of year 0, and 146097 days make one 400-year cycle. The
    // subtraction rounds negative values down: z = -1 gives era -1, not 0.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // The year within the cycle, 0 to 399, with the leap days taken out before dividing by 365.
    // For day 0, z = 719468 gives era 4 and doe 135080, hence yoe 369 and doy 306.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months counted from March, whose lengths repeat in groups of five with 153 days; the leap
    // day comes last and disturbs none of them. doy 306 gives mp 10, so day 1 of month 1.
    const int64_t mp = (5 * doy + 2) / 153;
    t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the March-based year before, so they add one: 369 + 1600 + 1
    // = 1970.
    t.year = static_cast<int>(yoe + era * 400 + (t.month <= 2));
    return t;
}

// One line in the log's own format, written straight to the log file.
void logErrorLine(const char* message)
{
    if (g_logPath[0] == '\0')
        return;
    // Without O_CREAT a missing log stays missing. O_NONBLOCK keeps the open from waiting at a
    // pipe that has no reader, which would hang the crashed process.
    const kxplat::UniqueFd log(::open(g_logPath, O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    // Asks the open descriptor and not the path, so the file checked is the file written to.
    if (!log || ::fstat(log.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return;
    // Fixed tables, because strftime is not async-signal-safe and follows the locale.
    static constexpr const char* weekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const CivilTime t = civilTime(now.tv_sec);
    char buffer[512];
    SignalSafeText line(buffer, sizeof buffer);
    line.add(weekdays[t.weekday]).add(" ").add(months[t.month - 1]).add(" ").addDecimal(static_cast<uint64_t>(t.day), 2);
    line.add(" ").addDecimal(static_cast<uint64_t>(t.hour), 2).add(":").addDecimal(static_cast<uint64_t>(t.minute), 2);
    line.add(":").addDecimal(static_cast<uint64_t>(t.second), 2).add(" ").addDecimal(static_cast<uint64_t>(t.year));
    line.add(": ").addDecimal(static_cast<uint64_t>(now.tv_nsec / 1000000)).add(" [");
    line.addDecimal(static_cast<uint64_t>(::getpid())).add("] [").addDecimal(static_cast<uint64_t>(::gettid()));
    line.add("] :error ").add(message).add("\r\n");
    writeText(log.get(), line);
}

// Creates the folder when missing; true when it is a real folder of ours
// that nobody else may enter.
bool ensurePrivateFolder(const char* path)
{
    if (::mkdir(path, 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    // EEXIST does not say what exists, so it is looked at here. lstat does not follow a link,
    // which therefore fails as no folder. Mode 0755 fails because 0755 & 0077 leaves 0055; 0700
    // passes.
    return ::lstat(path, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 0077) == 0;
}

const char* signalName(int signalNumber)
{
    switch (signalNumber) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
    }
}

void writeRegisters(int fd, const ucontext_t* context)
{
    // Large enough for either register set: 33 lines of up to 27 characters on aarch64, 23 of up
    // to 31 on x86-64.
    char buffer[2048];
    SignalSafeText text(buffer, sizeof buffer);
    text.add("registers:\n");
#if defined(__x86_64__)
    // In the order of the kernel's gregs array.
    static constexpr const char* names[] = {"r8",  "r9",  "r10", "r11", "r12", "r13", "r14",    "r15",
                                            "rdi", "rsi", "rbp", "rbx", "rdx", "rax", "rcx",    "rsp",
                                            "rip", "efl", "csgsfs", "err", "trapno", "oldmask", "cr2"};
    // Without a context only the title is written.
    for (size_t i = 0; i < std::size(names) && context; ++i)
        text.add("  ").add(names[i]).add(" = ").addHex(static_cast<uint64_t>(context->uc_mcontext.gregs[i])).add("\n");
#elif defined(__aarch64__)
    for (int i = 0; i < 31 && context; ++i)
        text.add("  x").addDecimal(static_cast<uint64_t>(i)).add(" = ").addHex(context->uc_mcontext.regs[i]).add("\n");
    if (context) {
        text.add("  sp = ").addHex(context->uc_mcontext.sp).add("\n");
        text.add("  pc = ").addHex(context->uc_mcontext.pc).add("\n");
    }
#else
    text.add("  (not recorded on this architecture)\n");
#endif
    writeText(fd, text);
}

void copyMemoryMap(int fd)
{
    // The load addresses in this map are what relates the backtrace's raw addresses to places in
    // the libraries, since these move from run to run.
    const kxplat::UniqueFd maps(::open("/proc/self/maps", O_RDONLY | O_CLOEXEC));
    if (!maps)
        return;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(maps.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // End of file and a read error both stop here; what was copied so far stays in the dump.
        if (n <= 0)
            break;
        kxplat::writeAll(fd, buffer, static_cast<size_t>(n));
    }
}

void prepareNames()
{
    // A relative TMPDIR is passed over, since it would depend on the working directory at the time
    // of the crash. This function allocates and reads the environment, so it belongs to install()
    // and not to the handler.
    const char* tmp = std::getenv("TMPDIR");
    const std::string root = (tmp && tmp[0] == '/') ? tmp : "/tmp";
    // The second name carries the user id and serves when the first folder belongs to another
    // user. Which one is used is decided at the crash.
    const std::string candidates[] = {kxplat::joinPath(root, "kx"),
                                      kxplat::joinPath(root, "kx-" + std::to_string(::getuid()))};
    for (size_t i = 0; i < std::size(candidates); ++i) {
        if (candidates[i].size() < kPathBytes)
            std::memcpy(g_tempFolders[i], candidates[i].c_str(), candidates[i].size() + 1);
    }
    const std::string base = kxplat::executableBaseName();
    const size_t length = std::min(base.size(), sizeof g_baseName - 1);
    std::memcpy(g_baseName, base.data(), length);
    g_baseName[length] = '\0';

    ::tzset();
    const time_t now = ::time(nullptr);
    tm local {};
    if (::localtime_r(&now, &local))
        g_utcOffsetSec = local.tm_gmtoff;
}

} // namespace

void MiniDump::install()
{
    // All preparation precedes the sigaction calls, so a signal arriving right after them finds
    // the names, the log path and the unwinder ready.
    prepareNames();
    const std::string log = moduleLogPath(ModuleLog::Application);
    if (log.size() < sizeof g_logPath)
        std::memcpy(g_logPath, log.c_str(), log.size() + 1);
    // The first backtrace loads the unwinder; the handler must not.
    void* frames[4];
    ::backtrace(frames, 4);

    // sigaltstack applies to the calling thread alone; other threads run the handler on the stack
    // they have.
    stack_t altStack {};
    altStack.ss_sp = g_altStack;
    altStack.ss_size = sizeof g_altStack;
    ::sigaltstack(&altStack, nullptr);

    struct sigaction action {};
    action.sa_sigaction = &MiniDump::unhandledExceptionFilter;
    // SA_ONSTACK moves the handler to the alternate stack where one is set, and SA_SIGINFO
    // supplies the fault address and registers.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    // No other signal is blocked meanwhile. A SIGBUS raised while a SIGSEGV is being dumped enters
    // the filter again, finds g_dumping set and just ends the process.
    sigemptyset(&action.sa_mask);
    for (int signalNumber : kFatalSignals)
        ::sigaction(signalNumber, &action, nullptr);
}

void MiniDump::unhandledExceptionFilter(int signalNumber, siginfo_t* info, void* context)
{
    const int savedErrno = errno;
    // A second thread crashing meanwhile only re-raises.
    if (!g_dumping.test_and_set())
        writeMiniDumpInternal(signalNumber, info, static_cast<const ucontext_t*>(context));
    errno = savedErrno;
    // SA_RESETHAND restored the default action; the signal is delivered
    // again when the handler returns and ends the process as it would have.
    ::raise(signalNumber);
}

bool MiniDump::getDumpFilePath(char* buffer, size_t size, int attempt)
{
    const char* folder = nullptr;
    for (const char* candidate : g_tempFolders) {
        // Created and checked at the crash itself, as the folder may have vanished or changed
        // hands since install().
        if (candidate[0] && ensurePrivateFolder(candidate)) {
            folder = candidate;
            break;
        }
    }
    if (!folder)
        return false;
    const CivilTime t = civilTime(::time(nullptr));
    SignalSafeText path(buffer, size);
    path.add(folder).add("/").addDecimal(static_cast<uint64_t>(t.year), 4).add("-");
    path.addDecimal(static_cast<uint64_t>(t.month), 2).add("-").addDecimal(static_cast<uint64_t>(t.day), 2).add("-");
    path.addDecimal(static_cast<uint64_t>(t.hour), 2).add("-").addDecimal(static_cast<uint64_t>(t.minute), 2).add("-");
    path.addDecimal(static_cast<uint64_t>(t.second), 2).add("-").add(g_baseName);
    if (attempt > 0)
        path.add("-").addDecimal(static_cast<uint64_t>(attempt));
    path.add(".dmp");
    // A cut path could lack its suffix or ending and name a different file, so it counts as a
    // failure.
    return !path.overflowed();
}

bool MiniDump::writeMiniDumpInternal(int signalNumber, const siginfo_t* info, const ucontext_t* context)
{
    // Even with the longest folder, 511 characters, the remaining 64 hold the slash, the time, a
    // base name of 36, "-99" and ".dmp".
    char path[kPathBytes + 64];
    int fd = -1;
    for (int attempt = 0; attempt < kMaxNameAttempts && fd < 0; ++attempt) {
        if (!getDumpFilePath(path, sizeof path, attempt))
            break;
        // O_EXCL makes the open fail when the name exists, so no earlier dump is overwritten; 0600
        // keeps the dump to its owner.
        fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        // Only a taken name is worth another attempt; a full disk or a missing right would fail
        // for the next one too.
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        logErrorLine("MiniDump::writeMiniDumpInternal detail CreateDumpFile fail");
        return false;
    }
    kxplat::UniqueFd dump(fd);

    char buffer[1024];
    SignalSafeText head(buffer, sizeof buffer);
    head.add("Velvane crash dump\nprogram: ").add(g_baseName).add("\nsignal: ");
    head.addDecimal(static_cast<uint64_t>(signalNumber)).add(" (").add(signalName(signalNumber)).add(")\n");
    if (info) {
        // Shown as unsigned 32-bit, so negative codes come out large: SI_TKILL, -6, which raise()
        // and abort() cause, reads 4294967290.
        head.add("code: ").addDecimal(static_cast<uint64_t>(static_cast<uint32_t>(info->si_code))).add("\n");
        // Holds an address for the hardware faults. For a signal sent by a process, the same bytes
        // carry the sender's ids.
        head.add("fault address: ").addHex(reinterpret_cast<uintptr_t>(info->si_addr)).add("\n");
    }
    head.add("process id: ").addDecimal(static_cast<uint64_t>(::getpid())).add("\n");
    head.add("thread id: ").addDecimal(static_cast<uint64_t>(::gettid())).add("\n");
    // Each section goes out before the next begins. Walking a damaged stack for the backtrace may
    // crash again, and by then the head and the registers are in the file.
    writeText(dump.get(), head);

    writeRegisters(dump.get(), context);

    static constexpr char backtraceTitle[] = "backtrace:\n";
    kxplat::writeAll(dump.get(), backtraceTitle, sizeof backtraceTitle - 1);
    void* frames[kMaxBacktraceFrames];
    // The first frames are the handler's own. The symbols are written straight to the descriptor
    // because backtrace_symbols would allocate.
    const int count = ::backtrace(frames, kMaxBacktraceFrames);
    ::backtrace_symbols_fd(frames, count, dump.get());

    static constexpr char mapTitle[] = "memory map:\n";
    kxplat::writeAll(dump.get(), mapTitle, sizeof mapTitle - 1);
    copyMemoryMap(dump.get());
    return true;
}
