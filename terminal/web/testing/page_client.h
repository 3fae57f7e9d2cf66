// A browser page's side of the gateway for the tests and the benchmarks:
// a WebSocket client on loopback that keeps the screen from the frames
// (acknowledging each one as a page does once drawn), the text messages,
// and sends key, mouse and other page messages.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "terminal/web/page_message.h"
#include "terminal/web/screen_frame_reader.h"

namespace terminal::web {

class PageClient {
 public:
  // Connects to 127.0.0.1:port/ws (with the token when given) as a page of
  // `origin`; throws boost::system::system_error when refused.
  PageClient(int port, const std::string& token, const std::string& origin);
  ~PageClient();

  // Reads messages until pred() holds; false on timeout or when the
  // connection ends first.
  bool WaitFor(const std::function<bool()>& pred,
               std::chrono::milliseconds timeout = std::chrono::seconds(20));
  void Send(const std::string& bytes);
  void SendKey(unsigned modifiers, const std::string& code, const std::string& key);
  // Ends the connection without a closing handshake (a dropped line).
  void Drop();

  const ScreenFrameReader& screen() const { return screen_; }
  std::string RowText(int y) const;  // the row's characters as UTF-8
  const std::vector<std::string>& texts() const { return texts_; }
  // Binary messages other than screen frames (pictures, documents, files).
  const std::vector<std::string>& others() const { return others_; }
  // The first text message of type `type` ("session", "dialog", ...) that
  // holds `part`, or empty.
  std::string FindText(const std::string& type, const std::string& part = "") const;
  std::string token() const;
  bool closed() const { return closed_; }

 private:
  boost::asio::io_context ioc_;
  boost::beast::websocket::stream<boost::beast::tcp_stream> ws_;
  boost::beast::flat_buffer buffer_;
  ScreenFrameReader screen_;
  std::vector<std::string> texts_;
  std::vector<std::string> others_;
  bool closed_ = false;
};

}  // namespace terminal::web
