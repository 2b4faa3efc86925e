#pragma once
// What emscripten's C++ library (LLVM 14) lacks of C++20 and the game uses, for the browser build
// only (included before every file).
#include <bit>
#include <version>

#ifndef __cpp_lib_bit_cast
namespace std {
template <class To, class From> constexpr To bit_cast(const From& from) noexcept {
    return __builtin_bit_cast(To, from);
}
} // namespace std
#endif
