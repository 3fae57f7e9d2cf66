/*
 * Plays a browser page over a blocking WebSocket connection. WaitFor reads one message at a time,
 * sorts it into screen, texts or other binary messages, and tests the caller's condition again
 * after each. Nothing is read outside WaitFor, so the screen and the texts stand still between
 * calls.
 */
#include "terminal/web/testing/page_client.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/http.hpp>

#include "platform/codepage.h"
#include "terminal/web/screen_frame.h"

namespace terminal::web {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = boost::asio::ip::tcp;

PageClient::PageClient(int port, const std::string& token, const std::string& origin) : ws_(ioc_) {
  beast::get_lowest_layer(ws_).connect(
      tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)));
  ws_.set_option(websocket::stream_base::decorator([origin](websocket::request_type& req) {
    if (!origin.empty()) req.set(beast::http::field::origin, origin);
  }));
  ws_.handshake("127.0.0.1:" + std::to_string(port), token.empty() ? "/ws" : "/ws?token=" + token);
}

PageClient::~PageClient() {
  beast::error_code ignored;
  beast::get_lowest_layer(ws_).socket().close(ignored);
}

bool PageClient::WaitFor(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!pred()) {
    if (closed_) return false;
    bool done = false;
    beast::error_code error;
    ws_.async_read(buffer_, [&](beast::error_code ec, std::size_t) {
      done = true;
      error = ec;
    });
    ioc_.restart();
    ioc_.run_until(deadline);
    // The read's handler writes to locals of this loop, so on a timeout the read is cancelled and
    // run to its end before returning.
    if (!done) {
      beast::get_lowest_layer(ws_).cancel();
      ioc_.restart();
      ioc_.run();
      return false;
    }
    if (error) {
      closed_ = true;
      // What arrived before the connection ended may already satisfy the condition.
      return pred();
    }
    const std::string bytes = beast::buffers_to_string(buffer_.data());
    buffer_.consume(buffer_.size());
    if (!ws_.got_binary()) {
      texts_.push_back(bytes);
    } else if (!bytes.empty() && bytes[0] == char(kFrameScreen)) {
      if (!screen_.Apply(bytes)) throw std::runtime_error("a malformed screen frame");
      // The acknowledgement is the type byte and the sequence number, low byte first: 258 is sent
      // as 02 01 00 00.
      std::string drawn{char(kMsgDrawn)};
      for (int i = 0; i < 4; ++i) drawn += char(screen_.sequence() >> (8 * i) & 0xFF);
      Send(drawn);
    } else {
      others_.push_back(bytes);
    }
  }
  return true;
}

void PageClient::Send(const std::string& bytes) {
  ws_.binary(true);
  ws_.write(boost::asio::buffer(bytes));
}

// Each string follows its one-byte length: code "KeyA" with key "a" is sent as type, modifiers, 0,
// 4, "KeyA", 1, "a". Lengths must therefore fit in a byte.
void PageClient::SendKey(unsigned modifiers, const std::string& code, const std::string& key) {
  Send(std::string{char(kMsgKey), char(modifiers), 0, char(code.size())} + code + char(key.size()) +
       key);
}

void PageClient::Drop() {
  beast::error_code ignored;
  beast::get_lowest_layer(ws_).socket().shutdown(tcp::socket::shutdown_both, ignored);
  beast::get_lowest_layer(ws_).socket().close(ignored);
  closed_ = true;
}

std::string PageClient::RowText(int y) const {
  std::string out;
  if (y < 0 || y >= screen_.rows()) return out;
  // A cell with character 0 is empty and reads as a space, so columns keep their places in the
  // text.
  for (int x = 0; x < screen_.cols(); ++x)
    platform::AppendUtf8(out, screen_.cell(x, y).ch ? screen_.cell(x, y).ch : U' ');
  return out;
}

std::string PageClient::FindText(const std::string& type, const std::string& part) const {
  const std::string mark = "\"t\":\"" + type + "\"";
  for (const std::string& t : texts_)
    if (t.find(mark) != std::string::npos && t.find(part) != std::string::npos) return t;
  return {};
}

std::string PageClient::token() const {
  const std::string s = FindText("session");
  const std::size_t at = s.find("\"token\":\"");
  if (at == std::string::npos) return {};
  // 9 is the length of the searched "token":" with its quotes, and 64 that of the token in hex
  // digits.
  return s.substr(at + 9, 64);
}

}  // namespace terminal::web
