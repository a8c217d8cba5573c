// The executable's fixed file-version block: a marker, the two 32-bit version numbers
// (most significant, least significant, little-endian) and their complements as a check.
// FileVersion() finds it in the file on disk, the way the caption reads the version back.
#include <cstdint>

#define KV_B4(v)                                                                                        \
    (unsigned char)((v)&0xFF), (unsigned char)(((v) >> 8) & 0xFF), (unsigned char)(((v) >> 16) & 0xFF), \
        (unsigned char)(((v) >> 24) & 0xFF)
#define KV_MS ((uint32_t(TARPON_VERSION_MAJOR) << 16) | uint32_t(TARPON_VERSION_MINOR))
#define KV_LS ((uint32_t(TARPON_VERSION_PATCH) << 16) | uint32_t(TARPON_VERSION_TWEAK))

extern "C" {
extern const unsigned char kvFileVersionBlock[];
__attribute__((used)) const unsigned char kvFileVersionBlock[] = {
    'K', 'v', 'F', 'i',  'l',  'e',  'V',          'e',          'r',           's',
    'i', 'o', 'n', 0xBD, 0x04, 0xEF, KV_B4(KV_MS), KV_B4(KV_LS), KV_B4(~KV_MS), KV_B4(~KV_LS)};
}
