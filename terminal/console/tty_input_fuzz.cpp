// libFuzzer target: bytes from the terminal through the key and mouse
// decoder. The first byte chooses the code page (bit 0: 866 instead of
// UTF-8) and seeds where the rest is cut into reads. The events, the reply
// and the keyboard protocol are the same whether the bytes come whole, in
// those cuts or byte by byte (a final flush ends each); there are no more
// events than bytes, the reply is at most one protocol switch, nothing
// waits after the flush, and every event carries sane values.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "terminal/console/tty_input_decoder.h"

namespace {

using terminal::console::KeyboardProtocol;
using terminal::console::TtyEvent;
using terminal::console::TtyInputDecoder;
using terminal::console::TtyKey;
using terminal::console::TtyMouse;

struct Decoded {
  std::vector<TtyEvent> events;
  std::string reply;
  KeyboardProtocol protocol;
};

bool Same(const TtyEvent& a, const TtyEvent& b) {
  if (a.index() != b.index()) return false;
  if (const auto* k = std::get_if<TtyKey>(&a)) {
    const auto& l = std::get<TtyKey>(b);
    return k->vk == l.vk && k->flags == l.flags && k->ch == l.ch;
  }
  const auto& m = std::get<TtyMouse>(a);
  const auto& n = std::get<TtyMouse>(b);
  return m.kind == n.kind && m.button == n.button && m.buttons == n.buttons && m.col == n.col &&
         m.row == n.row && m.flags == n.flags;
}

void CheckEvent(const TtyEvent& e) {
  if (const auto* k = std::get_if<TtyKey>(&e)) {
    if (k->ch > 0x10FFFF || (k->ch >= 0xD800 && k->ch <= 0xDFFF)) __builtin_trap();
    if (k->vk < 0 || k->vk > 0xFF) __builtin_trap();
    return;
  }
  const auto& m = std::get<TtyMouse>(e);
  if (m.col < 0 || m.row < 0 || m.col > 1000000 || m.row > 1000000) __builtin_trap();
}

// Feeds `bytes` in reads of the lengths `next_cut` gives, then flushes.
template <class Cut>
Decoded Decode(std::string_view bytes, bool utf8, Cut next_cut) {
  TtyInputDecoder d(TtyInputDecoder::Options{utf8, 500});
  Decoded r;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t n = std::min(next_cut(), bytes.size() - at);
    for (auto& e : d.feed(bytes.substr(at, n), 0)) r.events.push_back(e);
    r.reply += d.take_reply();
    at += n;
  }
  for (auto& e : d.flush()) r.events.push_back(e);
  if (d.waiting()) __builtin_trap();
  r.reply += d.take_reply();
  r.protocol = d.protocol();
  return r;
}

void ExpectSame(const Decoded& a, const Decoded& b) {
  if (a.events.size() != b.events.size() || a.reply != b.reply || a.protocol != b.protocol)
    __builtin_trap();
  for (std::size_t i = 0; i < a.events.size(); ++i)
    if (!Same(a.events[i], b.events[i])) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const bool utf8 = (data[0] & 1) == 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  const Decoded whole = Decode(bytes, utf8, [&] { return bytes.size() + 1; });
  if (whole.events.size() > bytes.size()) __builtin_trap();
  if (whole.reply.size() > 8) __builtin_trap();
  for (const TtyEvent& e : whole.events) CheckEvent(e);

  std::minstd_rand random(data[0] >> 1);
  ExpectSame(whole, Decode(bytes, utf8, [&] { return std::size_t(1 + random() % 16); }));
  ExpectSame(whole, Decode(bytes, utf8, [] { return std::size_t(1); }));
  return 0;
}
