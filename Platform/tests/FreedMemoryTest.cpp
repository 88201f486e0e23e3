#include "Platform/Memory/FreedMemory.h"

#include <cstdlib>
#include <gtest/gtest.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

// The sanitizers bring an allocator of their own, which glibc's statistics do not see.
#if defined(__SANITIZE_ADDRESS__)
#define TOVRA_OTHER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TOVRA_OTHER_ALLOCATOR 1
#endif
#endif

TEST(FreedMemoryTest, LargeBlocksAreGivenBackWhenFreedEvenAfterOneWas) {
#if !defined(__GLIBC__) || defined(TOVRA_OTHER_ALLOCATOR)
    GTEST_SKIP() << "Needs glibc's allocator";
#else
    if (std::getenv("MALLOC_MMAP_THRESHOLD_") || std::getenv("GLIBC_TUNABLES"))
        GTEST_SKIP() << "The environment sets the allocator up";
    platform::configureAllocator();
    constexpr std::size_t size = std::size_t(16) << 20;
    const auto mapped = [] { return ::mallinfo2().hblkhd; };
    const std::size_t before = mapped();
    // Left alone, glibc takes the second block from an arena, having raised its threshold to the first's
    // size.
    for (int round = 0; round < 2; ++round) {
        void* volatile block = std::malloc(size);
        ASSERT_NE(block, nullptr);
        EXPECT_GE(mapped(), before + size) << "block " << round + 1 << " is not mapped on its own";
        std::free(block);
        EXPECT_LT(mapped(), before + size) << "block " << round + 1 << " was not given back";
    }
#endif
}
