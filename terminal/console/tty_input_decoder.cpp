#include "terminal/console/tty_input_decoder.h"

#include <algorithm>

#include "platform/codepage.h"
#include "terminal/console/tty_key_map.h"
#include "terminal/screen/input/key_table.h"

namespace terminal::console {

namespace vk = screen::vk;
using screen::kKeyAlt;
using screen::kKeyCtrl;
using screen::kKeyShift;

namespace {

constexpr char kEsc = 0x1B;
// A sequence longer than this is no key: its bytes are dropped.
constexpr std::size_t kMaxSequence = 64;
// Numbers in sequences are clamped here before use.
constexpr int kMaxNumber = 1000000;
// Keyboard protocol asked for: disambiguated escape codes (1) and the key
// of the base layout beside the typed one (4).
constexpr char kKittyPush[] = "\x1b[>5u";
constexpr char kModifyOtherKeysOn[] = "\x1b[>4;2m";

// Kitty's private-use key numbers that the key table knows.
constexpr int kKpFirstDigit = 57399;  // KP_0 .. KP_9
constexpr int kKpDecimal = 57409;
constexpr int kKpEnter = 57414;
constexpr int kKpLeft = 57417;  // KP_LEFT .. KP_DELETE
constexpr int kKpDelete = 57426;
constexpr int kPrivateFirst = 57344, kPrivateLast = 63743;

TtyKey key(int vkey, unsigned flags, char32_t ch = 0) { return TtyKey{vkey, flags, ch}; }

// The modifier parameter of xterm and kitty: 1 + a bit set (1 Shift, 2 Alt,
// 4 Ctrl; kitty's Meta 32 counts as Alt; Super, Hyper and the lock keys
// are not modifiers of the key table).
unsigned modifiers(int param) {
  if (param < 1) return 0;
  const int bits = param - 1;
  unsigned flags = 0;
  if (bits & 1) flags |= kKeyShift;
  if (bits & (2 | 32)) flags |= kKeyAlt;
  if (bits & 4) flags |= kKeyCtrl;
  return flags;
}

// A character typed with `flags`.
TtyKey char_key(char32_t ch, unsigned flags) {
  const int vkey = key_of_char(ch);
  if (is_upper_letter(ch)) flags |= kKeyShift;
  return key(vkey, flags, flags & kKeyCtrl ? ctrl_char(ch) : ch);
}

// A control byte (below 32, or 127).
TtyKey control_key(unsigned char b, unsigned flags) {
  switch (b) {
    case 0x08:
    case 0x7F: return key(vk::kBack, flags, 8);
    case 0x09: return key(vk::kTab, flags, 9);
    case 0x0D: return key(vk::kReturn, flags, 13);
    case 0x1B: return key(vk::kEscape, flags, 27);
    case 0x00: return key(vk::kSpace, flags | kKeyCtrl, 0);
    default:
      if (b <= 26) return key(vk::kA + b - 1, flags | kKeyCtrl, b);
      return key(0, flags | kKeyCtrl, b);  // Ctrl with \ ] ^ _
  }
}

// Keys named by a number in CSI n ~.
int tilde_key(int n) {
  switch (n) {
    case 1:
    case 7: return vk::kHome;
    case 2: return vk::kInsert;
    case 3: return vk::kDelete;
    case 4:
    case 8: return vk::kEnd;
    case 5: return vk::kPrior;
    case 6: return vk::kNext;
    case 23: return vk::kF1 + 10;
    case 24: return vk::kF1 + 11;
    default:
      if (n >= 11 && n <= 15) return vk::kF1 + n - 11;
      if (n >= 17 && n <= 21) return vk::kF1 + 5 + n - 17;
      return 0;
  }
}

// Keys named by the final letter of CSI 1;mod X and SS3 X.
int letter_key(char final) {
  switch (final) {
    case 'A': return vk::kUp;
    case 'B': return vk::kDown;
    case 'C': return vk::kRight;
    case 'D': return vk::kLeft;
    case 'H': return vk::kHome;
    case 'F': return vk::kEnd;
    case 'P':
    case 'Q':
    case 'R':
    case 'S': return vk::kF1 + (final - 'P');
    default: return 0;
  }
}

// Whether a number of a key sequence is a character a key can type: no
// control character, no surrogate, within Unicode.
bool is_character(long long code) {
  return code >= 32 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
}

// A key number of CSI code u or CSI 27;mod;code ~ (Unicode, or kitty's
// private numbers), with the shifted and base-layout keys when given (0
// when not) and the text the key types (0 when not given). vk 0 and ch 0
// for a key that means nothing here.
TtyKey code_key(int code, int shifted, int base, unsigned flags, char32_t text) {
  switch (code) {
    case 8:
    case 127: return key(vk::kBack, flags, 8);
    case 9: return key(vk::kTab, flags, 9);
    case 13:
    case kKpEnter: return key(vk::kReturn, flags, 13);
    case 27: return key(vk::kEscape, flags, 27);
    default: break;
  }
  if (code >= kKpFirstDigit && code < kKpFirstDigit + 10)
    return key(0, flags, char32_t('0' + code - kKpFirstDigit));
  if (code >= kKpDecimal && code < kKpEnter) return key(0, flags, U"./*-+"[code - kKpDecimal]);
  if (code >= kKpLeft && code <= kKpDelete) {
    static constexpr int kKeypad[] = {vk::kLeft, vk::kRight, vk::kUp,  vk::kDown,   vk::kPrior,
                                      vk::kNext, vk::kHome,  vk::kEnd, vk::kInsert, vk::kDelete};
    return key(kKeypad[code - kKpLeft], flags);
  }
  if ((code >= kPrivateFirst && code <= kPrivateLast) || !is_character(code)) return {};
  const char32_t typed = char32_t(code);
  const char32_t place = is_character(base) ? char32_t(base) : typed;
  char32_t ch = is_character(text) ? text : 0;
  if (ch == 0)
    ch = (flags & kKeyShift) ? (is_character(shifted) ? char32_t(shifted) : upper_letter(typed))
                             : typed;
  if (flags & kKeyCtrl) ch = ctrl_char(place);
  return key(key_of_char(place), flags, ch);
}

void emit(std::vector<TtyEvent>& out, const TtyKey& k) {
  if (k.vk != 0 || k.ch != 0 || k.flags != 0) out.emplace_back(k);
}

}  // namespace

// One control sequence: ESC [ prefix? params intermediates? final.
struct TtyInputDecoder::Csi {
  char prefix = 0;  // '<', '=', '>' or '?' before the parameters
  char final = 0;
  bool intermediate = false;
  // Parameters split at ';', each split at ':'; -1 for an empty one.
  std::vector<std::vector<int>> params;
  int at(std::size_t i, std::size_t sub = 0, int missing = -1) const {
    if (i >= params.size() || sub >= params[i].size() || params[i][sub] < 0) return missing;
    return params[i][sub];
  }
};

TtyInputDecoder::TtyInputDecoder() : TtyInputDecoder(Options{}) {}
TtyInputDecoder::TtyInputDecoder(Options options) : options_(options) {}

std::string TtyInputDecoder::start_sequence() {
  return "\x1b[?1000h\x1b[?1003h\x1b[?1006h"  // mouse: buttons, every motion, SGR form
         "\x1b[?u"                            // keyboard protocol?
         "\x1b[c";                            // device attributes: answered by all
}

std::string TtyInputDecoder::stop_sequence() {
  return "\x1b[<u"                             // keyboard protocol off
         "\x1b[>4m"                            // modifyOtherKeys back to its default
         "\x1b[?1006l\x1b[?1003l\x1b[?1000l";  // mouse reports off
}

std::string TtyInputDecoder::take_reply() {
  std::string r;
  r.swap(reply_);
  return r;
}

std::vector<TtyEvent> TtyInputDecoder::feed(std::string_view bytes, long long now_ms) {
  now_ms_ = now_ms;
  pending_.append(bytes);
  std::vector<TtyEvent> out;
  run(false, out);
  return out;
}

std::vector<TtyEvent> TtyInputDecoder::flush() {
  std::vector<TtyEvent> out;
  run(true, out);
  return out;
}

void TtyInputDecoder::run(bool final_flush, std::vector<TtyEvent>& out) {
  std::size_t done = 0;
  while (done < pending_.size()) {
    const std::size_t used = decode_one(std::string_view(pending_).substr(done), final_flush, out);
    if (used == 0) break;
    done += used;
  }
  pending_.erase(0, done);
}

std::size_t TtyInputDecoder::decode_char(std::string_view in, std::size_t at, bool final_flush,
                                         char32_t& ch) const {
  const unsigned char b = static_cast<unsigned char>(in[at]);
  if (b < 0x80 || !options_.utf8) {
    ch = b < 0x80 ? b : platform::ToUnicode(platform::CodePage::Cp866, b);
    return 1;
  }
  const std::size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
  ch = 0;  // malformed: the byte is dropped
  if (len == 0 || b > 0xF4) return 1;
  if (in.size() - at < len) {
    // Unfinished: wait, unless no more will come.
    for (std::size_t i = at + 1; i < in.size(); ++i)
      if ((static_cast<unsigned char>(in[i]) & 0xC0) != 0x80) return 1;
    return final_flush ? 1 : 0;
  }
  char32_t value = b & (0x7F >> len);
  for (std::size_t i = 1; i < len; ++i) {
    const unsigned char c = static_cast<unsigned char>(in[at + i]);
    if ((c & 0xC0) != 0x80) return 1;
    value = value << 6 | (c & 0x3F);
  }
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kSmallest[len] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
    return len;
  ch = value;
  return len;
}

std::size_t TtyInputDecoder::decode_one(std::string_view in, bool final_flush,
                                        std::vector<TtyEvent>& out) {
  const unsigned char b = static_cast<unsigned char>(in[0]);
  if (b == kEsc) return decode_escape(in, final_flush, out);
  if (b < 0x20 || b == 0x7F) {
    emit(out, b == 0x0A ? key(vk::kA + 9, kKeyCtrl, 10) : control_key(b, 0));
    return 1;
  }
  char32_t ch;
  const std::size_t used = decode_char(in, 0, final_flush, ch);
  if (used > 0 && ch != 0) emit(out, char_key(ch, 0));
  return used;
}

std::size_t TtyInputDecoder::decode_escape(std::string_view in, bool final_flush,
                                           std::vector<TtyEvent>& out) {
  if (in.size() == 1) {
    if (!final_flush) return 0;
    emit(out, control_key(kEsc, 0));
    return 1;
  }
  const char second = in[1];
  if (second == '[' || second == 'O') {
    const bool ss3 = second == 'O';
    Csi c;
    std::size_t i = 2;
    std::string number;
    std::vector<int> field;
    auto end_number = [&] {
      field.push_back(number.empty() ? -1 : std::min(std::stoi(number.substr(0, 7)), kMaxNumber));
      number.clear();
    };
    if (!ss3 && i < in.size() && std::string_view("<=>?").find(in[i]) != std::string_view::npos)
      c.prefix = in[i++];
    for (; i < in.size() && i < kMaxSequence; ++i) {
      const char x = in[i];
      if (!ss3 && x >= '0' && x <= '9')
        number += x;
      else if (!ss3 && x == ':')
        end_number();
      else if (!ss3 && x == ';') {
        end_number();
        c.params.push_back(field);
        field.clear();
      } else if (!ss3 && x >= 0x20 && x <= 0x2F)
        c.intermediate = true;
      else if (x >= 0x40 && x <= 0x7E) {
        c.final = x;
        break;
      } else {
        return i;  // not a sequence: drop what was read of it
      }
    }
    if (c.final == 0) {
      if (i >= kMaxSequence) return i;
      if (!final_flush) return 0;
      emit(out, char_key(char32_t(second), kKeyAlt));  // ESC [ or ESC O typed with Alt
      return 2;
    }
    if (!number.empty() || !field.empty() || !c.params.empty()) {
      end_number();
      c.params.push_back(field);
    }
    if (ss3) {
      static constexpr char kKeypad[] = "*+,-./0123456789";  // SS3 j .. y
      if (c.final == 'M')
        emit(out, key(vk::kReturn, 0, 13));
      else if (c.final >= 'j' && c.final <= 'y')
        emit(out, key(0, 0, char32_t(kKeypad[c.final - 'j'])));
      else
        emit(out, key(letter_key(c.final), 0));
    } else {
      csi(c, out);
    }
    return i + 1;
  }
  if (second == kEsc) {
    emit(out, control_key(kEsc, 0));
    return 1;
  }
  // ESC and a key: the key with Alt.
  const unsigned char b = static_cast<unsigned char>(second);
  if (b < 0x20 || b == 0x7F) {
    emit(out, b == 0x0A ? key(vk::kA + 9, kKeyCtrl | kKeyAlt, 10) : control_key(b, kKeyAlt));
    return 2;
  }
  char32_t ch;
  const std::size_t used = decode_char(in, 1, final_flush, ch);
  if (used == 0) return 0;
  if (ch != 0) emit(out, char_key(ch, kKeyAlt));
  return used + 1;
}

void TtyInputDecoder::csi(const Csi& c, std::vector<TtyEvent>& out) {
  if (c.intermediate) return;
  if (c.prefix == '<') {
    if (c.final == 'M' || c.final == 'm') mouse(c, out);
    return;
  }
  if (c.prefix == '?') {
    if (c.final == 'u' && protocol_ == KeyboardProtocol::Asking) {
      protocol_ = KeyboardProtocol::Kitty;
      reply_ += kKittyPush;
    } else if (c.final == 'c' && protocol_ == KeyboardProtocol::Asking) {
      protocol_ = KeyboardProtocol::ModifyOtherKeys;
      reply_ += kModifyOtherKeysOn;
    }
    return;
  }
  if (c.prefix != 0) return;
  if (c.final == 'u') {
    if (c.at(1, 1, 1) == 3) return;  // a key release
    emit(out, code_key(c.at(0, 0, 0), c.at(0, 1, 0), c.at(0, 2, 0), modifiers(c.at(1, 0, 1)),
                       char32_t(std::max(c.at(2, 0, 0), 0))));
    return;
  }
  if (c.final == '~') {
    if (c.at(0) == 27) {
      emit(out, code_key(c.at(2, 0, 0), 0, 0, modifiers(c.at(1, 0, 1)), 0));
      return;
    }
    const int vkey = tilde_key(c.at(0));
    if (vkey != 0) emit(out, key(vkey, modifiers(c.at(1, 0, 1))));
    return;
  }
  if (c.final == 'Z') {
    emit(out, key(vk::kTab, kKeyShift | modifiers(c.at(1, 0, 1)), 9));
    return;
  }
  const int vkey = letter_key(c.final);
  if (vkey != 0) emit(out, key(vkey, modifiers(c.at(1, 0, 1))));
}

void TtyInputDecoder::mouse(const Csi& c, std::vector<TtyEvent>& out) {
  const int b = c.at(0, 0, 0);
  TtyMouse m;
  m.col = std::max(c.at(1, 0, 1), 1) - 1;
  m.row = std::max(c.at(2, 0, 1), 1) - 1;
  if (b & 4) m.flags |= kKeyShift;
  if (b & 8) m.flags |= kKeyAlt;
  if (b & 16) m.flags |= kKeyCtrl;
  const bool press = c.final == 'M';
  if (b & 64) {
    if ((b & 3) > 1 || !press) return;  // sideways wheel
    m.kind = (b & 3) == 0 ? TtyMouseKind::WheelUp : TtyMouseKind::WheelDown;
    m.buttons = buttons_;
    out.emplace_back(m);
    return;
  }
  if (b & 32) {
    m.kind = TtyMouseKind::Move;
    m.buttons = buttons_;
    out.emplace_back(m);
    return;
  }
  static constexpr unsigned kButtons[] = {kMouseLeft, kMouseMiddle, kMouseRight, 0};
  const unsigned button = kButtons[b & 3];
  if (button == 0) return;
  m.button = button;
  if (!press) {
    buttons_ &= ~button;
    m.kind = TtyMouseKind::Button;
    m.buttons = buttons_;
    out.emplace_back(m);
    return;
  }
  buttons_ |= button;
  m.buttons = buttons_;
  const bool double_click =
      !last_was_double_ && button == last_button_ && m.col == last_col_ && m.row == last_row_ &&
      now_ms_ - last_press_ms_ <= options_.double_click_ms && now_ms_ >= last_press_ms_;
  m.kind = double_click ? TtyMouseKind::DoubleClick : TtyMouseKind::Button;
  last_was_double_ = double_click;
  last_button_ = button;
  last_col_ = m.col;
  last_row_ = m.row;
  last_press_ms_ = now_ms_;
  out.emplace_back(m);
}

}  // namespace terminal::console
