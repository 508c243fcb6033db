// A stand-in for the application library: its mainEntry records what the
// gate handed it into the file named by VELVANE_FAKE_RECORD, one argument a
// line after the count. "--crash-on-thread" and "--abort" make it crash the
// way a real fault would; "--return=N" makes it return N.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

void appendRecord(const char* line)
{
    const char* path = std::getenv("VELVANE_FAKE_RECORD");
    if (!path)
        return;
    if (FILE* file = std::fopen(path, "a")) {
        std::fprintf(file, "%s\n", line);
        std::fclose(file);
    }
}

__attribute__((constructor)) void fakeAttach()
{
    appendRecord("attached");
}

} // namespace

#ifndef FAKE_WITHOUT_ENTRY
// A real fault, not one the undefined-behaviour checker stops first.
[[gnu::noinline]] __attribute__((no_sanitize("undefined", "address"))) static void writeThroughNull()
{
    volatile int* nowhere = nullptr;
    *nowhere = 1;
}

FAKE_EXPORT int mainEntry(int argc, char** argv)
{
    char count[32];
    std::snprintf(count, sizeof count, "argc=%d", argc);
    appendRecord(count);
    int result = 42;
    for (int i = 0; i < argc; ++i) {
        appendRecord(argv[i]);
        if (std::strncmp(argv[i], "--return=", 9) == 0)
            result = std::atoi(argv[i] + 9);
        if (std::strcmp(argv[i], "--crash-on-thread") == 0)
            std::thread(writeThroughNull).join();
        if (std::strcmp(argv[i], "--abort") == 0)
            std::abort();
    }
    return result;
}
#else
FAKE_EXPORT int notTheEntry()
{
    return 0;
}
#endif
