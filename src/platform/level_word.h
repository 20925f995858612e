// SPDX-License-Identifier: GPL-2.0-or-later
// A 16-bit word of DriverBlock that one thread stores while another loads it: each access is
// one indivisible 16-bit access (the words lie at even offsets of the image).
#pragma once

#include <atomic>
#include <cstdint>

namespace platform {

inline void StoreLevelWord(std::uint8_t* at, std::uint16_t value) {
  auto* word = reinterpret_cast<std::uint16_t*>(at);
#if defined(__cpp_lib_atomic_ref)
  std::atomic_ref<std::uint16_t>(*word).store(value, std::memory_order_relaxed);
#else
  // A standard library without atomic_ref (the web build's): the compiler's own atomic store.
  __atomic_store_n(word, value, __ATOMIC_RELAXED);
#endif
}

inline std::uint16_t LoadLevelWord(const std::uint8_t* at) {
  const auto* word = reinterpret_cast<const std::uint16_t*>(at);
#if defined(__cpp_lib_atomic_ref)
  return std::atomic_ref<std::uint16_t>(*const_cast<std::uint16_t*>(word))
      .load(std::memory_order_relaxed);
#else
  return __atomic_load_n(word, __ATOMIC_RELAXED);
#endif
}

}  // namespace platform
