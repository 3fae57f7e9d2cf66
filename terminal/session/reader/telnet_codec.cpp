#include "terminal/session/reader/telnet_codec.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace terminal::session {
namespace {

bool CrNulRule(int serverType) { return serverType == 1 || serverType == 3; }

}  // namespace

std::size_t CompactBlock(std::uint8_t* data, std::size_t length, int serverType, BlockEnd& end) {
  const bool pairs = serverType != 2;
  const bool crNul = CrNulRule(serverType);
  end.skipLead = crNul && length > 0 && data[length - 1] == kCr;
  if (!pairs) return length;

  // Jump from one byte that may change the block to the next (memchr is
  // fast), moving the bytes in between down once something was dropped.
  std::uint8_t* const stop = data + length;
  auto next = [stop](std::uint8_t* from, std::uint8_t byte) {
    void* p = std::memchr(from, byte, std::size_t(stop - from));
    return p ? static_cast<std::uint8_t*>(p) : stop;
  };
  std::uint8_t* nextIac = next(data, kIac);
  std::uint8_t* nextCr = crNul ? next(data, kCr) : stop;
  std::uint8_t* in = data;
  std::uint8_t* out = data;
  for (;;) {
    std::uint8_t* special = std::min(nextIac, nextCr);
    if (out != in) std::memmove(out, in, std::size_t(special - in));
    out += special - in;
    in = special;
    if (in == stop) break;
    const bool hasNext = in + 1 < stop;
    std::size_t taken = 1;
    if (*in == kIac) {
      if (hasNext && in[1] == kIac)
        taken = 2;
      else if (!hasNext)
        end.skipLead = true;  // unpaired at the very end
    } else if (hasNext && in[1] == 0x00) {
      taken = 2;  // CR NUL
    }
    *out++ = *in;
    in += taken;
    if (nextIac < in) nextIac = next(in, kIac);
    if (nextCr < in) nextCr = next(in, kCr);
  }
  return std::size_t(out - data);
}

std::size_t PrintableRunLength(const std::uint8_t* data, std::size_t length, bool extendedMode) {
  std::size_t i = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time: a byte ends the run when it is below 0x20, is
  // 0x7F, or lies at or above the first byte that is never text (0xF2, or
  // 0xFF in extended mode).
  const __m128i low = _mm_set1_epi8(0x1F);
  const __m128i del = _mm_set1_epi8(0x7F);
  const __m128i high = _mm_set1_epi8(char(extendedMode ? 0xFF : 0xF2));
  for (; i + 16 <= length; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    const __m128i stops =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(x, low), x), _mm_cmpeq_epi8(x, del)),
                     _mm_cmpeq_epi8(_mm_max_epu8(x, high), x));
    const int mask = _mm_movemask_epi8(stops);
    if (mask != 0) return i + std::size_t(__builtin_ctz(unsigned(mask)));
  }
#endif
  for (; i < length; ++i)
    if (!IsPrintable(data[i], extendedMode)) break;
  return i;
}

void EscapeForHost(const std::uint8_t* data, std::size_t length, bool extendedMode, int serverType,
                   std::string& out) {
  out.clear();
  if (!extendedMode || serverType == 2) {
    out.assign(reinterpret_cast<const char*>(data), length);
    return;
  }
  const bool crNul = CrNulRule(serverType);
  out.reserve(length + 8);
  for (std::size_t i = 0; i < length; ++i) {
    const std::uint8_t b = data[i];
    out.push_back(char(b));
    if (b == kIac) {
      out.push_back(char(kIac));
    } else if (b == kCr && crNul && (i + 1 == length || data[i + 1] != kLf)) {
      out.push_back('\0');
    }
  }
}

}  // namespace terminal::session
