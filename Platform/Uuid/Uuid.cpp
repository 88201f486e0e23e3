/*
 * Makes random version 4 UUIDs and writes them as upper-case hexadecimal text.
 */
#include "Platform/Uuid/Uuid.h"

#include <cstdio>
#include <random>

namespace platform {

Uuid randomUuid() {
    // Seeded on a thread's first call and kept for its later ones; no two threads share a
    // generator, so no lock is needed.
    thread_local std::mt19937_64 generator{[] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
        return std::mt19937_64(seed);
    }()};
    Uuid uuid{generator(), generator()};
    uuid[0] = (uuid[0] & ~0xF000ULL) | 0x4000ULL;             // version 4
    // Only the top two bits change: a top byte of 0xFF becomes 0xBF.
    uuid[1] = (uuid[1] & ~(0xC0ULL << 56)) | (0x80ULL << 56); // RFC 4122 variant
    return uuid;
}

std::string uuidText(const Uuid& uuid) {
    // 32 digits, four hyphens and the terminating null.
    char text[37];
    std::snprintf(text, sizeof text, "%08X-%04X-%04X-%04X-%012llX", static_cast<unsigned>(uuid[0] >> 32),
                  static_cast<unsigned>((uuid[0] >> 16) & 0xFFFF), static_cast<unsigned>(uuid[0] & 0xFFFF),
                  static_cast<unsigned>(uuid[1] >> 48),
                  static_cast<unsigned long long>(uuid[1] & 0xFFFFFFFFFFFFULL));
    return text;
}

} // namespace platform
