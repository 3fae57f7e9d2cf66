/*
 * Serves the page's files over HTTP and turns requests for /ws into WebSocket connections that
 * carry terminal sessions. An accepted socket starts as an HttpConnection, which answers file
 * requests or hands the socket to a PageConnection; that one claims a session from the registry,
 * passes the page's messages to it and writes its texts, pictures and screen frames back. Each
 * socket has its own strand, so a connection's fields need no lock, and calls from session threads
 * are posted onto it. Start must precede any traffic, and Stop joins the worker threads before it
 * drops the registry.
 */
#include "terminal/web/gateway.h"

#include <sys/stat.h>

#include <atomic>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "terminal/web/json_text.h"
#include "terminal/web/page_files.h"
#include "terminal/web/screen_frame.h"

namespace terminal::web {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

// Limits both the header parser and the read buffer, so a request header must fit in 8192 bytes.
constexpr std::size_t kHeaderLimit = 8 * 1024;
// What may wait for a slow page besides the screen (which waits in the
// model): texts, pictures and documents.
constexpr std::size_t kQueueLimit = 40u << 20;
// Set anew by each HttpConnection::Read and still running while the answer is written, so it
// covers one request with its response, and also the idle wait on a kept-alive connection.
constexpr auto kRequestTimeout = std::chrono::seconds(30);

// Sent with every HTTP response. Scripts and styles load only from the gateway's own files, so
// inline ones in the page would be blocked; blob: is open for pictures and frames the page builds
// itself.
constexpr char kPolicy[] =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' blob: data:; "
    "connect-src 'self' blob:; frame-src blob:; object-src 'none'; base-uri 'none'; "
    "form-action 'none'; frame-ancestors 'none'";

constexpr char kTooMany[] = "Шлюз занят: открыто наибольшее число сеансов. Попробуйте позже.";
constexpr char kTooManyFromAddress[] =
    "С этого адреса открыто наибольшее число сеансов. Закройте один из них.";

// The value of `name` in a query string ("a=1&token=x").
std::string QueryValue(beast::string_view target, beast::string_view name) {
  // For "/ws?a=1&token=x" the loop skips "a=1" and returns "x". The first match wins, a part
  // without '=' is passed over, and values are returned without percent-decoding.
  const std::size_t q = target.find('?');
  if (q == beast::string_view::npos) return {};
  beast::string_view rest = target.substr(q + 1);
  while (!rest.empty()) {
    const std::size_t amp = rest.find('&');
    const beast::string_view part = rest.substr(0, amp);
    const std::size_t eq = part.find('=');
    if (eq != beast::string_view::npos && part.substr(0, eq) == name)
      return std::string(part.substr(eq + 1));
    if (amp == beast::string_view::npos) break;
    rest = rest.substr(amp + 1);
  }
  return {};
}

// Exactly 64 lowercase hex digits; uppercase is refused.
bool TokenShaped(const std::string& token) {
  if (token.size() != 64) return false;
  for (char c : token)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

}  // namespace

bool OriginAllowed(const std::string& origin, const std::string& host,
                   const std::vector<std::string>& allowed) {
  if (origin.empty()) return false;
  for (const std::string& a : allowed)
    if (origin == a) return true;
  return !host.empty() && (origin == "http://" + host || origin == "https://" + host);
}

// Shared by all connections, which keep a plain reference to it, so it has to outlive their
// handlers.
class Gateway::Impl {
 public:
  explicit Impl(GatewayConfig config);

  void Start();
  void Wait();
  void Stop();
  int port() const { return port_; }
  SessionRegistry& registry() { return *registry_; }

  const GatewayConfig& config() const { return config_; }

 private:
  friend class HttpConnection;
  void Accept();
  std::unique_ptr<WebSession> MakeSession();

  GatewayConfig config_;
  // Declared before the acceptor and the registry, so it is destroyed after both; handlers still
  // pending are released with it.
  net::io_context ioc_;
  tcp::acceptor acceptor_;
  int port_ = 0;
  // Atomic because sessions may be created from connections running on different worker threads.
  std::atomic<int> sessionNumber_{0};
  std::unique_ptr<SessionRegistry> registry_;
  std::vector<std::thread> threads_;
  // Guards stopped_, which Wait sleeps on and Stop sets.
  std::mutex mutex_;
  std::condition_variable stopped_changed_;
  bool stopped_ = false;
};

// --- one page's WebSocket -----------------------------------------------------

class PageConnection final : public PageLink, public std::enable_shared_from_this<PageConnection> {
 public:
  PageConnection(tcp::socket&& socket, Gateway::Impl& gateway, std::string address)
      : ws_(std::move(socket)), gateway_(gateway), address_(std::move(address)) {}

  // Takes over the upgrade request that HttpConnection has already read, so the handshake is
  // answered from it and not read again from the socket.
  void Run(http::request<http::string_body> request) {
    token_ = QueryValue(request.target(), "token");
    // A malformed token is treated as if none had been given.
    if (!TokenShaped(token_)) token_.clear();
    ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    // A longer message makes the read fail, which ends in Gone.
    ws_.read_message_max(kMaxPageMessage);
    ws_.async_accept(request,
                     beast::bind_front_handler(&PageConnection::OnAccept, shared_from_this()));
  }

  // PageLink: any thread.
  void SendText(std::string json) override {
    // Posting moves the work onto the connection's strand and never runs it inside the caller; the
    // captured shared_ptr keeps the connection alive until then.
    net::post(ws_.get_executor(), [self = shared_from_this(), json = std::move(json)]() mutable {
      self->Queue(false, std::move(json));
    });
  }
  void SendBinary(std::string bytes) override {
    net::post(ws_.get_executor(), [self = shared_from_this(), bytes = std::move(bytes)]() mutable {
      self->Queue(true, std::move(bytes));
    });
  }
  void FramesDue() override {
    net::post(ws_.get_executor(), [self = shared_from_this()] {
      // Only a flag: several calls while the page is still drawing collapse into one later frame.
      self->framesDue_ = true;
      self->Pump();
    });
  }
  void Close() override {
    net::post(ws_.get_executor(), [self = shared_from_this()] {
      // Messages already queued are still written; Pump starts the close handshake once the queue
      // is empty.
      self->closing_ = true;
      self->Pump();
    });
  }

 private:
  void OnAccept(beast::error_code ec) {
    if (ec) return;
    SessionRegistry::Claim claim = gateway_.registry().Take(token_, address_);
    if (!claim.session) {
      // No session was granted: the reason is queued first and closing_ set after it, so the page
      // gets the text before the close. Nothing is read on this path.
      Queue(false, JsonObject("refused")
                       .text("text", claim.refusal == SessionRegistry::Refusal::TooMany
                                         ? kTooMany
                                         : kTooManyFromAddress)
                       .str());
      closing_ = true;
      Pump();
      return;
    }
    session_ = claim.session;
    token_ = claim.token;
    // Queued before Attach, so the page learns its token before anything the session sends. The
    // token comes from the claim and may differ from the one in the request.
    Queue(false, JsonObject("session")
                     .text("token", token_)
                     .flag("resumed", claim.resumed)
                     .text("palette", palette_text())
                     .str());
    session_->Attach(shared_from_this());
    Read();
  }

  void Read() {
    ws_.async_read(in_, beast::bind_front_handler(&PageConnection::OnRead, shared_from_this()));
  }

  void OnRead(beast::error_code ec, std::size_t) {
    // Covers a closed page as well as a broken network; no further read is started.
    if (ec) return Gone();
    const std::string bytes = beast::buffers_to_string(in_.data());
    in_.consume(in_.size());
    // Text messages are turned down without decoding, since the page's protocol is binary in this
    // direction.
    std::optional<PageMessage> message = ws_.got_binary() ? DecodePageMessage(bytes) : std::nullopt;
    // A message the page never sends ends the connection; the host
    // session stays for its grace time.
    if (!message) return Fail();
    if (const auto* drawn = std::get_if<DrawnMessage>(&*message)) {
      // Only the number of the latest frame releases the next one; any other number changes
      // nothing.
      if (drawn->sequence == lastFrame_) awaitingDrawn_ = false;
      Pump();
    } else if (!session_->OnPageMessage(std::move(*message))) {
      return Fail();
    }
    Read();
  }

  void Queue(bool binary, std::string bytes) {
    if (failed_) return;
    // Counts bytes from queueing until OnWrite reports them sent, so the message being written is
    // included. Going past 40 MiB drops the connection instead of letting memory grow behind a
    // slow page.
    queued_ += bytes.size();
    if (queued_ > kQueueLimit) return Fail();
    queue_.emplace_back(binary, std::move(bytes));
    Pump();
  }

  // Writes the next message: queued texts and pictures first, then a
  // screen frame once the page has drawn the previous one.
  void Pump() {
    // One write at a time, as the WebSocket stream requires; OnWrite calls Pump again, which keeps
    // the queue moving.
    if (writing_ || failed_ || !ws_.is_open()) return;
    // A frame is taken only with nothing else queued and the previous one drawn, so a slow page
    // gets the newest screen rather than a backlog.
    if (queue_.empty() && framesDue_ && !awaitingDrawn_ && session_ && !closing_) {
      // Cleared before the frame is taken: a FramesDue call made meanwhile is posted, runs after
      // this handler and sets the flag again, so its change is not lost.
      framesDue_ = false;
      std::vector<std::string> messages = session_->TakeFrame();
      if (!messages.empty()) {
        const std::string& frame = messages.back();
        // The sequence number sits in bytes 1 to 4 of the last message, low byte first: 01 02 00
        // 00 gives 1 + 2 * 256 = 513. The casts stop a char of 0x80 or more from being
        // sign-extended into the higher bytes.
        lastFrame_ = std::uint32_t(static_cast<unsigned char>(frame[1])) |
                     std::uint32_t(static_cast<unsigned char>(frame[2])) << 8 |
                     std::uint32_t(static_cast<unsigned char>(frame[3])) << 16 |
                     std::uint32_t(static_cast<unsigned char>(frame[4])) << 24;
        awaitingDrawn_ = true;
        // The pictures the frame shows go first.
        for (std::string& m : messages) {
          // Added straight to the queue, not through Queue, so the limit is not tested here, but
          // these bytes count against it when the next text or picture arrives.
          queued_ += m.size();
          queue_.emplace_back(true, std::move(m));
        }
      }
    }
    if (queue_.empty()) {
      if (closing_ && !closeSent_) {
        closeSent_ = true;
        // The close counts as a write, so no message can start while it is under way.
        writing_ = true;
        ws_.async_close(websocket::close_code::normal,
                        [self = shared_from_this()](beast::error_code) { self->writing_ = false; });
      }
      return;
    }
    writing_ = true;
    // The text or binary type belongs to the stream and not to the message, so it is set before
    // each write.
    ws_.binary(queue_.front().first);
    // The buffer refers to the front entry's bytes without copying them; appending to the back of
    // a deque does not move that entry.
    ws_.async_write(net::buffer(queue_.front().second),
                    beast::bind_front_handler(&PageConnection::OnWrite, shared_from_this()));
  }

  void OnWrite(beast::error_code ec, std::size_t) {
    writing_ = false;
    if (ec) return Gone();
    queued_ -= queue_.front().second.size();
    queue_.pop_front();
    Pump();
  }

  void Fail() {
    if (failed_) return;
    // Set first, so that later Queue and Pump calls return at once. The connection is cut here
    // without a WebSocket close handshake.
    failed_ = true;
    queue_.clear();
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).socket().shutdown(tcp::socket::shutdown_both, ignored);
    Gone();
  }

  void Gone() {
    // Reached from read errors, write errors and Fail, possibly more than once for one connection;
    // the empty pointer makes the later calls do nothing. A refused connection has no session to
    // give back either.
    if (!session_) return;
    // The session is detached from this link before the registry hears that the token is released;
    // only this connection's hold on the session is dropped, not the session itself.
    session_->Detach(this);
    gateway_.registry().Released(token_);
    session_.reset();
  }

  websocket::stream<beast::tcp_stream> ws_;
  Gateway::Impl& gateway_;
  std::string address_;
  std::string token_;
  std::shared_ptr<WebSession> session_;
  beast::flat_buffer in_;
  std::deque<std::pair<bool, std::string>> queue_;
  std::size_t queued_ = 0;
  bool writing_ = false, framesDue_ = false, awaitingDrawn_ = false;
  bool closing_ = false, closeSent_ = false, failed_ = false;
  std::uint32_t lastFrame_ = 0;
};

// --- HTTP: the page's files and the WebSocket upgrade -------------------------

class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
 public:
  HttpConnection(tcp::socket&& socket, Gateway::Impl& gateway)
      : stream_(std::move(socket)), gateway_(gateway) {}

  void Run() {
    // The accept handler does not run on the socket's strand, so the first read is moved there.
    net::dispatch(stream_.get_executor(),
                  beast::bind_front_handler(&HttpConnection::Read, shared_from_this()));
  }

 private:
  void Read() {
    // A parser handles a single message, so each request on a kept-alive connection gets a fresh
    // one, while buffer_ stays and may hold bytes of the next request.
    parser_.emplace();
    parser_->header_limit(kHeaderLimit);
    // Requests with a body fail to parse; GET and HEAD need none.
    parser_->body_limit(0);
    stream_.expires_after(kRequestTimeout);
    http::async_read(stream_, buffer_, *parser_,
                     beast::bind_front_handler(&HttpConnection::OnRead, shared_from_this()));
  }

  void OnRead(beast::error_code ec, std::size_t) {
    // Timeouts, oversized headers and a closed peer all end here without an answer; the object
    // goes when its last handler does.
    if (ec) {
      beast::error_code ignored;
      stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
      return;
    }
    http::request<http::string_body> request = parser_->release();
    if (websocket::is_upgrade(request)) return Upgrade(std::move(request));
    Respond(request);
  }

  void Upgrade(http::request<http::string_body> request) {
    const auto path = request.target().substr(0, request.target().find('?'));
    const std::string origin(request[http::field::origin]);
    const std::string host(request[http::field::host]);
    // Checked before the handshake, so a page from a foreign origin gets a plain 403 and never
    // reaches the registry.
    if (path != "/ws" || !OriginAllowed(origin, host, gateway_.config().allowedOrigins))
      return Refuse(request, http::status::forbidden, "Запрещено.");
    beast::error_code ec;
    // A peer that has already gone gives an error, and its address is then left empty.
    const tcp::endpoint peer = stream_.socket().remote_endpoint(ec);
    std::string address = ec ? std::string() : peer.address().to_string();
    // The request deadline must not follow the socket into a long-lived session; the WebSocket
    // stream sets its own timeouts in Run.
    stream_.expires_never();
    std::make_shared<PageConnection>(stream_.release_socket(), gateway_, std::move(address))
        ->Run(std::move(request));
  }

  template <class Body>
  void Finish(http::response<Body>&& response, bool keep_alive) {
    response.set(http::field::server, "morvex-web");
    response.set("Content-Security-Policy", kPolicy);
    response.set("X-Content-Type-Options", "nosniff");
    response.set(http::field::cache_control, "no-store");
    response.keep_alive(keep_alive);
    // Derives the length header from the body, so it comes after the body has been set.
    response.prepare_payload();
    // The write refers to the response and does not own it, so the handler holds it until the
    // write is done.
    auto shared = std::make_shared<http::response<Body>>(std::move(response));
    http::async_write(stream_, *shared,
                      [self = shared_from_this(), shared](beast::error_code ec, std::size_t) {
                        if (ec) return;
                        if (!shared->keep_alive()) {
                          beast::error_code ignored;
                          self->stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
                          return;
                        }
                        // Starts the wait for the next request only after this answer is out,
                        // which keeps answers in request order.
                        self->Read();
                      });
  }

  void Refuse(const http::request<http::string_body>& request, http::status status,
              const char* text) {
    http::response<http::string_body> response{status, request.version()};
    response.set(http::field::content_type, "text/plain; charset=utf-8");
    response.body() = text;
    // Refusals close the connection whatever the client asked for.
    Finish(std::move(response), false);
  }

  void Respond(const http::request<http::string_body>& request) {
    if (request.method() != http::verb::get && request.method() != http::verb::head)
      return Refuse(request, http::status::method_not_allowed, "Метод не поддерживается.");
    // The query is cut off, so "/a?b=1" looks up "/a".
    const auto path = request.target().substr(0, request.target().find('?'));
    const PageFile* file = FindPageFile(std::string_view(path.data(), path.size()));
    if (!file) return Refuse(request, http::status::not_found, "Не найдено.");
    http::response<http::string_body> response{http::status::ok, request.version()};
    response.set(http::field::content_type,
                 beast::string_view(file->contentType.data(), file->contentType.size()));
    if (request.method() == http::verb::get) response.body() = std::string(file->bytes);
    Finish(std::move(response), request.keep_alive());
  }

  beast::tcp_stream stream_;
  Gateway::Impl& gateway_;
  beast::flat_buffer buffer_{kHeaderLimit};
  std::optional<http::request_parser<http::string_body>> parser_;
};

// --- the gateway --------------------------------------------------------------

Gateway::Impl::Impl(GatewayConfig config) : config_(std::move(config)), acceptor_(ioc_) {
  beast::error_code ec;
  const net::ip::address address = net::ip::make_address(config_.address, ec);
  if (ec) throw std::runtime_error("неверный адрес: " + config_.address);
  const tcp::endpoint endpoint(address, static_cast<unsigned short>(config_.port));
  acceptor_.open(endpoint.protocol(), ec);
  // From here each step runs only if the one before succeeded, so a single throw reports the first
  // error. Address reuse has to be set before bind to take effect.
  if (!ec) acceptor_.set_option(net::socket_base::reuse_address(true), ec);
  if (!ec) acceptor_.bind(endpoint, ec);
  if (!ec) acceptor_.listen(net::socket_base::max_listen_connections, ec);
  if (ec)
    throw std::runtime_error("не удаётся открыть " + config_.address + ":" +
                             std::to_string(config_.port) + ": " + ec.message());
  // Read back from the socket because with port 0 the system picks a free one.
  port_ = acceptor_.local_endpoint().port();
  ::mkdir(config_.stateFolder.c_str(), 0700);
  ::mkdir((config_.stateFolder + "/sessions").c_str(), 0700);
  // The callback keeps a pointer to this object, so the registry must not outlive it.
  registry_ = std::make_unique<SessionRegistry>(
      config_.limits, [this](const std::string&) { return MakeSession(); });
}

std::unique_ptr<WebSession> Gateway::Impl::MakeSession() {
  WebSessionConfig c;
  c.iniPath = config_.iniPath;
  // Numbers start at 1 in each run, giving "/sessions/1" first.
  c.folder = config_.stateFolder + "/sessions/" + std::to_string(++sessionNumber_);
  ::mkdir(c.folder.c_str(), 0700);
  return std::make_unique<WebSession>(std::move(c));
}

void Gateway::Impl::Accept() {
  // The new socket is bound to a strand of its own; this is what lets the connection classes work
  // without locks on several threads.
  acceptor_.async_accept(net::make_strand(ioc_), [this](beast::error_code ec, tcp::socket socket) {
    if (ec) return;  // closed by Stop
    std::make_shared<HttpConnection>(std::move(socket), *this)->Run();
    Accept();
  });
}

void Gateway::Impl::Start() {
  // Accepting begins before the threads start, because run() returns at once when the io_context
  // has no work.
  Accept();
  // At least one thread runs, even when the configured count is zero or negative.
  for (int i = 0; i < std::max(1, config_.threads); ++i)
    threads_.emplace_back([this] { ioc_.run(); });
}

void Gateway::Impl::Wait() {
  std::unique_lock<std::mutex> g(mutex_);
  // Returns at once if Stop has already been called.
  stopped_changed_.wait(g, [this] { return stopped_; });
}

// Must be called from outside the worker threads, since it joins them.
void Gateway::Impl::Stop() {
  {
    std::lock_guard<std::mutex> g(mutex_);
    // Only the first call does the work, so the destructor may follow an explicit Stop.
    if (stopped_) return;
    stopped_ = true;
  }
  stopped_changed_.notify_all();
  net::post(ioc_, [this] {
    beast::error_code ignored;
    acceptor_.close(ignored);
  });
  // Makes the threads leave run() even with connections still open; without it the joins would
  // wait for those to end. Joining before the registry goes means no handler can still be using
  // it.
  ioc_.stop();
  for (std::thread& t : threads_) t.join();
  threads_.clear();
  // Ends every session and waits for their threads; the connections'
  // handlers that still hold sessions go with the io_context.
  registry_.reset();
}

Gateway::Gateway(GatewayConfig config) : impl_(std::make_unique<Impl>(std::move(config))) {}
Gateway::~Gateway() { impl_->Stop(); }
int Gateway::port() const { return impl_->port(); }
void Gateway::Start() { impl_->Start(); }
void Gateway::Wait() { impl_->Wait(); }
void Gateway::Stop() { impl_->Stop(); }
SessionRegistry& Gateway::registry() { return impl_->registry(); }

}  // namespace terminal::web
