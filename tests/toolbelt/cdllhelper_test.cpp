#include "cdllhelper.h"

#include "testpaths.h"
#include "unicode.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

namespace {

std::string probePath(char which)
{
    return testsupport::testBinDir() + "/libdllprobe_" + which + ".so";
}

std::wstring wide(const std::string& path)
{
    return kxplat::utf8ToWide(path);
}

// True while the process has the library loaded (takes no reference).
bool isLoaded(const std::string& path)
{
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        ::dlclose(handle);
    return handle != nullptr;
}

int callProbe(const CDLLHelper& dll)
{
    const auto fn = reinterpret_cast<int (*)()>(dll.GetProcAddress("dllProbeValue"));
    return fn ? fn() : -1;
}

} // namespace

TEST(CDLLHelper, LoadsResolvesAndFrees)
{
    CDLLHelper dll;
    EXPECT_FALSE(dll.IsValidDll());
    EXPECT_EQ(dll.GetProcAddress("dllProbeValue"), nullptr);

    ASSERT_TRUE(dll.LoadDllEx(wide(probePath('a')), 8));
    EXPECT_TRUE(dll.IsValidDll());
    EXPECT_EQ(callProbe(dll), 1);
    EXPECT_EQ(dll.GetProcAddress("noSuchEntry"), nullptr);
    EXPECT_EQ(dll.get_DllHandle(), static_cast<CDLLHelper::HINSTANCE>(dll));
    EXPECT_EQ(dll.get_DllInt(), reinterpret_cast<uintptr_t>(dll.get_DllHandle()));

    // A second load frees the first library before it loads the next.
    ASSERT_TRUE(dll.LoadDll(wide(probePath('b'))));
    EXPECT_EQ(callProbe(dll), 2);
    EXPECT_FALSE(isLoaded(probePath('a')));
    EXPECT_TRUE(isLoaded(probePath('b')));

    // ... also when that load fails.
    EXPECT_FALSE(dll.LoadDll(wide(probePath('b') + ".missing")));
    EXPECT_FALSE(dll.IsValidDll());
    EXPECT_EQ(dll.GetProcAddress("dllProbeValue"), nullptr);
    EXPECT_FALSE(isLoaded(probePath('b')));
}

TEST(CDLLHelper, FreesItsOwnReferenceOnce)
{
    // The test holds a reference of its own; freeing twice must not drop it.
    void* own = ::dlopen(probePath('a').c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(own, nullptr);
    {
        CDLLHelper dll;
        ASSERT_TRUE(dll.LoadDllEx(wide(probePath('a')), 8));
        dll.FreeDll();
        dll.FreeDll();
        EXPECT_FALSE(dll.IsValidDll());
    }  // the destructor frees nothing more
    EXPECT_TRUE(isLoaded(probePath('a')));
    ::dlclose(own);
    EXPECT_FALSE(isLoaded(probePath('a')));
}

TEST(CDLLHelper, FindDllTakesAReferenceOfItsOwn)
{
    CDLLHelper dll;
    EXPECT_FALSE(dll.FindDll(wide(probePath('a'))));  // not loaded: nothing found, nothing loaded
    EXPECT_FALSE(isLoaded(probePath('a')));

    void* own = ::dlopen(probePath('a').c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(own, nullptr);
    ASSERT_TRUE(dll.FindDll(wide(probePath('a'))));
    ::dlclose(own);
    EXPECT_TRUE(isLoaded(probePath('a')));  // the helper's reference keeps it
    EXPECT_EQ(callProbe(dll), 1);
    EXPECT_TRUE(dll.FindDll(wide(probePath('b'))));  // holds one already: nothing changes
    EXPECT_EQ(callProbe(dll), 1);
    dll.FreeDll();
    EXPECT_FALSE(isLoaded(probePath('a')));
}
