#pragma once

// The lanes of two vectors of the compiler's vector extension picked by constant indices:
// GCC's builtin takes a mask vector of the given type, clang's (the fuzzing build) the
// indices themselves.
#if defined(__clang__)
#define GRS_SHUFFLE(MaskType, a, b, ...) __builtin_shufflevector(a, b, __VA_ARGS__)
#else
#define GRS_SHUFFLE(MaskType, a, b, ...) __builtin_shuffle(a, b, MaskType { __VA_ARGS__ })
#endif
