// Turns the bytes a terminal sends into key presses and mouse events.
//
// Keys: plain characters (UTF-8, or code page 866), control bytes, ESC as
// the Alt prefix, the xterm sequences of cursor, editing and function keys
// with their modifier parameter, xterm's modifyOtherKeys form
// (CSI 27;mod;code ~) and the CSI code;mod u form of the kitty keyboard
// protocol. At start the decoder asks the terminal whether it speaks that
// protocol (CSI ? u, followed by a device-attributes query that every
// terminal answers); a terminal that answers the first gets the protocol
// (disambiguated keys with the layout-independent key), any other
// modifyOtherKeys, so that Ctrl, Alt and Shift with every key arrive.
//
// Mouse: SGR reports (1006) of presses, releases, motion and wheel steps,
// in cells. Terminals report no double click: a second press of the same
// button on the same cell within the double-click time is reported as one.
//
// A terminal does not say which Ctrl or Alt is held (left or right), and
// reports no presses of the modifier keys alone: Ctrl and Alt come as
// kKeyCtrl and kKeyAlt, and a key must go with them.
//
// Use: write start_sequence() when the terminal is taken over, feed every
// read, write take_reply() after each feed, call flush() when waiting()
// and nothing came for some 50 ms, write stop_sequence() at the end.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace terminal::console {

// A key press as the key table takes it.
struct TtyKey {
  int vk = 0;  // virtual key (terminal/screen/input/key_table.h); 0: none of the table's keys
  unsigned flags = 0;  // screen::kKeyAlt | kKeyCtrl | kKeyShift
  char32_t ch = 0;     // the character the key types (Unicode), 0 for none
};

// Mouse buttons, as bits of a set.
constexpr unsigned kMouseLeft = 1;
constexpr unsigned kMouseRight = 2;
constexpr unsigned kMouseMiddle = 4;

enum class TtyMouseKind {
  Button,       // a button went down or up; `buttons` holds the set after it
  DoubleClick,  // the second press of a double click (instead of a Button event)
  Move,
  WheelUp,    // one step away from the user
  WheelDown,  // one step toward the user
};

struct TtyMouse {
  TtyMouseKind kind = TtyMouseKind::Move;
  unsigned button = 0;   // Button, DoubleClick: the button that went down or up
  unsigned buttons = 0;  // kMouseLeft | kMouseRight | kMouseMiddle held after the event
  int col = 0, row = 0;  // 0-based cell
  unsigned flags = 0;    // modifiers, as for keys
};

using TtyEvent = std::variant<TtyKey, TtyMouse>;

enum class KeyboardProtocol {
  Asking,           // the query is out, no answer yet
  Kitty,            // the kitty keyboard protocol is on
  ModifyOtherKeys,  // xterm's modifyOtherKeys level 2 is on
};

class TtyInputDecoder {
 public:
  struct Options {
    bool utf8 = true;  // false: the terminal sends code page 866
    long long double_click_ms = 500;
  };

  TtyInputDecoder();
  explicit TtyInputDecoder(Options options);

  // Written to the terminal at start: mouse reports on (every motion, SGR
  // form), the keyboard query, the device-attributes query.
  static std::string start_sequence();
  // Turns off what start_sequence and the answer to it turned on; harmless
  // for a terminal that turned on nothing.
  static std::string stop_sequence();

  // Decodes bytes that arrived at now_ms (any clock in milliseconds); an
  // unfinished sequence waits for the next call.
  std::vector<TtyEvent> feed(std::string_view bytes, long long now_ms);
  // Whether bytes wait for more (a lone ESC may be the Esc key or the start
  // of a sequence): the caller calls flush() when nothing more comes soon.
  bool waiting() const { return !pending_.empty(); }
  // Takes the waiting bytes as they are: ESC alone is the Esc key, ESC and
  // a character that character with Alt.
  std::vector<TtyEvent> flush();

  // Bytes to write to the terminal now (the keyboard protocol chosen on
  // the answer to the query); empty when none. Clears them.
  std::string take_reply();
  KeyboardProtocol protocol() const { return protocol_; }

 private:
  struct Csi;
  // Decode one key or sequence at the front of `in`; return the bytes
  // taken, 0 when it is unfinished.
  std::size_t decode_one(std::string_view in, bool final_flush, std::vector<TtyEvent>& out);
  std::size_t decode_escape(std::string_view in, bool final_flush, std::vector<TtyEvent>& out);
  // One character at `at` (0 when malformed: the bytes are dropped).
  std::size_t decode_char(std::string_view in, std::size_t at, bool final_flush,
                          char32_t& ch) const;
  void csi(const Csi& c, std::vector<TtyEvent>& out);
  void mouse(const Csi& c, std::vector<TtyEvent>& out);
  void run(bool final_flush, std::vector<TtyEvent>& out);

  Options options_;
  std::string pending_;
  long long now_ms_ = 0;
  KeyboardProtocol protocol_ = KeyboardProtocol::Asking;
  std::string reply_;
  unsigned buttons_ = 0;
  // The last press, for double clicks.
  unsigned last_button_ = 0;
  int last_col_ = -1, last_row_ = -1;
  long long last_press_ms_ = 0;
  bool last_was_double_ = false;
};

}  // namespace terminal::console
