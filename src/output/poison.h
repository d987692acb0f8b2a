// Telling the address sanitizer which bytes of the output buffer may be
// written: in the sanitizer build, the bytes of the buffer that hold no
// stream and lie outside the room lent for the next lines are poisoned, so
// that a writer that overruns its room is reported on the spot, even though
// the bytes it hits lie inside the buffer.  Elsewhere these cost nothing.
#pragma once

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define KMF2PL_POISON_ROOM 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KMF2PL_POISON_ROOM 1
#endif
#endif

#ifdef KMF2PL_POISON_ROOM
#include <sanitizer/asan_interface.h>
#endif

namespace kmf2pl {

#ifdef KMF2PL_POISON_ROOM
inline constexpr bool ROOM_POISONED = true;
inline void poison_bytes(const char* p, size_t size) { ASAN_POISON_MEMORY_REGION(p, size); }
inline void unpoison_bytes(const char* p, size_t size) { ASAN_UNPOISON_MEMORY_REGION(p, size); }
#else
inline constexpr bool ROOM_POISONED = false;
inline void poison_bytes(const char*, size_t) {}
inline void unpoison_bytes(const char*, size_t) {}
#endif

}  // namespace kmf2pl
