// Whether this build checks memory with AddressSanitizer: GCC says so with a macro, clang through
// __has_feature.
#pragma once
#if defined(__SANITIZE_ADDRESS__)
#define STAMPEDO_MEMORY_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define STAMPEDO_MEMORY_CHECKED 1
#endif
#endif
#ifndef STAMPEDO_MEMORY_CHECKED
#define STAMPEDO_MEMORY_CHECKED 0
#endif
