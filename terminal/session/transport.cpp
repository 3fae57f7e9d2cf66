/*
 * Opens the connection to the host and moves blocks over it, retrying or reconnecting when the
 * line fails. Connect picks a login by server type and stores the finished socket in the atomic
 * socket_, which the send and receive loops read again after a wait or a reconnect. A failed
 * receive on a resuming server type hands over to the reconnect dialog on the window thread, which
 * swaps the socket and then calls the hook. The server address must be set before Connect, since
 * without a parsed one no connect is tried. Bytes enter the traffic log once they were sent or
 * received.
 */
#include "terminal/session/transport.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/codepage.h"
#include "terminal/session/front_end.h"
#include "terminal/session/traffic_log.h"

namespace terminal::session {
namespace {

// A text from a server, shown to the user: Windows servers write 1251.
std::string ServerMessage(const std::string& bytes) {
  // The text ends at the first zero byte; with none, find gives npos and substr takes it whole.
  std::string text = bytes.substr(0, bytes.find('\0'));
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
  return platform::ToUtf8(platform::CodePage::Cp1251, text);
}

// Why a connect failed, for the second line of the connect failure.
std::string ConnectFailureReason(int error, int port) {
  const std::string at = "Порт " + std::to_string(port) + ": ";
  switch (error) {
    case ECONNREFUSED: return at + "в подключении отказано";
    case ETIMEDOUT: return at + "сервер не ответил";
    case EHOSTUNREACH: return at + "нет маршрута к серверу";
    case ENETUNREACH: return at + "сеть недоступна";
    case EINVAL: return at + "неверный номер порта";
    default: return at + std::strerror(error);
  }
}

}  // namespace

Transport::Transport(SessionSettings& settings, FrontEnd& frontEnd, TrafficLog& log,
                     SocketApi& sockets)
    : settings_(settings), frontEnd_(frontEnd), log_(log), sockets_(sockets), sleep_([](int ms) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      }) {}

Transport::~Transport() { CloseConnection(); }

// Affects later connects; a socket already open stays as it is. Text that does not parse leaves
// address_ empty, which ConnectSocket turns into a failure reason.
void Transport::SetServer(const std::string& address, int port) {
  address_ = ParseDottedAddress(address);
  port_ = port;
}

std::string Transport::ServerText() const { return settings_.viaSsh ? "" : settings_.server; }

int Transport::OpenSocket() {
  const int fd = sockets_.Create();
  if (fd < 0) {
    // errno is copied first, since building and showing the message may change it.
    const int error = errno;
    frontEnd_.ShowMessage("Allocating socket failed. Error: " + std::to_string(error),
                          kCaptionMorvaError);
  }
  return fd;
}

// Leaves fd open on failure, so the caller has to close it. The reason is kept in connectFailure_
// for SocketErrorText and not shown here.
bool Transport::ConnectSocket(int fd, int port) {
  if (!address_) {  // an address that does not parse reaches nothing
    connectFailure_ = "Адрес сервера должен быть записан четырьмя числами через точку";
    return false;
  }
  if (sockets_.Connect(fd, *address_, port) == 0) return true;
  connectFailure_ = ConnectFailureReason(errno, port);
  return false;
}

// A short send counts as a failure. The log gets its own text, so that a request with a password
// can be recorded with the password masked.
bool Transport::SendRaw(int fd, const std::string& data, const std::string& logged) {
  if (sockets_.Send(fd, data.data(), data.size()) != static_cast<ssize_t>(data.size()))
    return false;
  log_.Out(logged.data(), logged.size());
  return true;
}

bool Transport::Connect() {
  // Otherwise a failure before any connect, such as no socket to be had, would be reported with
  // the reason of an earlier one.
  connectFailure_.clear();
  int fd;
  switch (settings_.serverType) {
    case kServerDorne: fd = DorneLogin(); break;
    case kServerSession: fd = ConnectSession(); break;
    default: fd = ConnectPlain(); break;
  }
  if (fd < 0) return false;
  // Stored after the login or handshake is complete, so SendBlock on another thread cannot put a
  // block between its steps.
  socket_.store(fd);
  return true;
}

// Returns the socket without making it current; the caller owns it. DorneLogin has moved port_ to
// the session port, so a reconnect through here lands there.
int Transport::ConnectPlain() {
  const int fd = OpenSocket();
  if (fd < 0) return -1;
  if (!ConnectSocket(fd, port_)) {
    sockets_.Close(fd);
    return -1;
  }
  return fd;
}

// The session server's reply to "connect" or "reconnect": one receive of at
// most 32 bytes, ending at its final CR, so that host output sent right
// behind the reply stays for the reader. None on error or a closed line.
std::optional<std::string> Transport::ReceiveReply(int fd) {
  char reply[32];
  // Peeking leaves the bytes queued until the length is known. For "ok 42\rhello" the CR is at
  // index 5, so 6 bytes are taken and "hello" stays for ReceiveBlock.
  const ssize_t seen = sockets_.Peek(fd, reply, sizeof reply);
  if (seen <= 0) return std::nullopt;
  std::size_t take = static_cast<std::size_t>(seen);
  for (std::size_t i = 0; i < take; ++i)
    if (reply[i] == '\r') {
      take = i + 1;
      break;
    }
  const ssize_t n = sockets_.Receive(fd, reply, take);
  if (n <= 0) return std::nullopt;
  std::string text(reply, static_cast<std::size_t>(n));
  log_.In(text.data(), text.size());
  return text;
}

int Transport::ConnectSession() {
  const int fd = ConnectPlain();
  if (fd < 0) return -1;
  // The setting is multiplied by 1000 for the request: 7 is sent as "7000".
  const std::string request =
      "connect\r" + std::to_string(settings_.reconnectTimeout * 1000) + "\r";
  std::optional<std::string> reply;
  if (SendRaw(fd, request, request)) reply = ReceiveReply(fd);
  if (reply && reply->compare(0, 2, "ok") == 0) {
    // "ok", one separator, the identifier, one final byte.
    sessionId_ = reply->size() > 4 ? reply->substr(3, reply->size() - 4) : std::string();
    if (sessionId_.size() > kMaxSessionId) sessionId_.resize(kMaxSessionId);
    return fd;
  }
  sockets_.Close(fd);
  // A refusal has its text from the eighth byte: "error: no session\r" shows "no session". When
  // the line failed and no reply came, nothing is shown here and the caller reports the failed
  // connect.
  if (reply)
    frontEnd_.ShowMessage(ServerMessage(reply->size() > 7 ? reply->substr(7) : ""), errorCaption_);
  return -1;
}

// Sends the identifier kept by ConnectSession, which stays unchanged, so a later break can resume
// with it again. The returned socket is not yet current.
int Transport::ReconnectSession() {
  const int fd = ConnectPlain();
  if (fd < 0) return -1;
  const std::string request = "reconnect\r" + sessionId_ + "\r";
  std::optional<std::string> reply;
  if (SendRaw(fd, request, request)) reply = ReceiveReply(fd);
  if (reply && reply->compare(0, 2, "ok") == 0) return fd;
  if (reply)
    frontEnd_.ShowMessage(ServerMessage(reply->size() > 7 ? reply->substr(7) : ""), errorCaption_);
  sockets_.Close(fd);
  return -1;
}

// Each turn of the loop is one login on a fresh connection, closed after its reply. The reply is a
// refused password (0, 1), a refusal with text (0, 0) or the port on which the session itself is
// opened.
int Transport::DorneLogin() {
  DorneSettings& d = settings_.dorne;
  int wrongPasswords = 0;
  for (;;) {
    const int fd = OpenSocket();
    if (fd < 0) return -1;
    if (!ConnectSocket(fd, port_)) {
      sockets_.Close(fd);
      return -1;
    }
    // The login request: values separated by one zero byte, none at the end.
    auto request = [&](const std::string& password) {
      std::string r;
      for (const std::string& v : {std::string("1"), d.serverType, d.version, std::string("MORVA"),
                                   password, d.nameSpace, d.bufferLen, d.aliveTime})
        r += v + '\0';
      return r + d.reconnectTimeout;
    };
    // The same request is built twice: with the password for the socket and with the mask for the
    // log.
    if (!SendRaw(fd, request(d.password), request(TrafficLog::kMask))) {
      sockets_.Close(fd);
      return -1;
    }
    char buffer[256];
    const ssize_t n = sockets_.Receive(fd, buffer, sizeof buffer);
    sockets_.Close(fd);
    if (n <= 0) return -1;
    const std::string reply(buffer, static_cast<std::size_t>(n));
    log_.In(reply.data(), reply.size());

    if (reply.size() >= 2 && reply[0] == '\0' && reply[1] == '\x01') {
      // The third refusal ends the login before another message or dialog, so at most three
      // passwords are sent and two dialogs shown.
      if (++wrongPasswords >= 3) return -1;
      frontEnd_.ShowMessage("Не верный пароль!", kCaptionMorvaError);
      std::string entered;
      if (!frontEnd_.AskPassword(entered)) return -1;
      // Kept in the settings, so the next turn sends it. The cut to 254 comes after the conversion
      // and therefore counts 1251 bytes, not UTF-8 ones.
      d.password = platform::FromUtf8(platform::CodePage::Cp1251, entered);
      if (d.password.size() > 254) d.password.resize(254);
      continue;
    }
    if (reply.size() >= 2 && reply[0] == '\0' && reply[1] == '\0') {
      frontEnd_.ShowMessage(ServerMessage(reply.substr(2)), kCaptionMorvaError);
      return -1;
    }

    // Any other reply starts with the decimal session port.
    long sessionPort = 0;
    // Stops at the first other character or once the value passes 65535, so a long run of digits
    // cannot overflow. A reply without digits gives port 0, and the connect to it fails.
    for (std::size_t i = 0;
         i < reply.size() && reply[i] >= '0' && reply[i] <= '9' && sessionPort <= 65535; ++i)
      sessionPort = sessionPort * 10 + (reply[i] - '0');
    const int session = OpenSocket();
    if (session < 0) return -1;
    if (!ConnectSocket(session, static_cast<int>(sessionPort))) {
      sockets_.Close(session);
      return -1;
    }
    // Changed only after the connect succeeded; later reconnects then go straight to the session
    // port without a new login.
    port_ = static_cast<int>(sessionPort);
    // The literal is split after \x01 because the following "0d" would be read as more hex digits
    // of the escape. The closing zero byte is appended separately, since a zero inside the literal
    // would end it there.
    std::string start =
        "\x01"
        "0"
        "d " +
        d.startProgram + " w $C(0,57,49,0) h";
    start.push_back('\0');
    if (!SendRaw(session, start, start)) {
      sockets_.Close(session);
      return -1;
    }
    return session;
  }
}

bool Transport::SendBlock(const void* data, std::size_t length) {
  const bool resuming = IsResumingServer(settings_.serverType);
  int fd = socket_.load();
  long count = 0;
  bool ok;
  do {
    // A failure on a resuming type sets count back to 0, so with KOL_TR 1 the condition 0 < 1
    // holds until a send works or Stop is called, while with KOL_TR 0 it ends after one try and
    // one wait. For other types count grows: KOL_TR 3 gives three tries.
    ok = sockets_.Send(fd, data, length) == static_cast<ssize_t>(length);
    ++count;
    if (!ok && resuming) {
      Sleep(1000);
      count = 0;
      fd = socket_.load();  // a reconnect may have replaced it
    }
  } while (!ok && count < settings_.kolTr && !stopped_.load());
  if (ok) log_.Out(data, length);
  return ok;
}

bool Transport::ReceiveBlock(void* buffer, std::size_t capacity, std::size_t& count) {
  const bool resuming = IsResumingServer(settings_.serverType);
  long tries = 0;
  ssize_t n;
  bool failed;
  do {
    n = sockets_.Receive(socket_.load(), buffer, capacity);
    // Zero bytes means the host closed the line, which is treated like an error.
    failed = n <= 0;
    if (failed && resuming) {
      // fd is filled in by reference on the window thread, so RunOnWindowThread has to wait until
      // the call has run.
      int fd = -1;
      frontEnd_.RunOnWindowThread([&] { fd = RunReconnectDialog(); });
      if (fd < 0) return false;
      // With KOL_TR 0 the test 0 < 0 then ends the loop: the line is back, yet the receive still
      // fails.
      tries = 0;  // the reconnected session starts over: this try failed
    } else {
      ++tries;
    }
  } while (failed && tries < settings_.kolTr && !stopped_.load());
  if (failed) return false;
  count = static_cast<std::size_t>(n);
  log_.In(buffer, count);
  // Here the reader waits for nothing else, so the message may wait for the
  // user; a failed record of a send is reported with the next receive.
  if (const std::string failure = log_.TakeFailure(); !failure.empty())
    frontEnd_.ShowMessage(failure, errorCaption_);
  return true;
}

bool Transport::WaitWritable(int timeoutMs) {
  // Without a current socket there is no host to wait for, so the answer is true at once.
  const int fd = socket_.load();
  return fd < 0 || sockets_.WaitWritable(fd, timeoutMs);
}

int Transport::RunReconnectDialog() {
  // Done first, so that sends during the dialog find no socket and fail instead of writing to the
  // broken line.
  CloseConnection();
  ReconnectDialog dialog(
      reconnectState_,
      [this] {
        return settings_.serverType == kServerSession ? ReconnectSession() : ConnectPlain();
      },
      [this](int ms) { Sleep(ms); });
  frontEnd_.ShowReconnectDialog(dialog);
  if (dialog.abandonedSocket() >= 0) sockets_.Close(dialog.abandonedSocket());
  const int fd = dialog.socket();
  if (fd < 0) return -1;
  // The new socket is in place before the hook runs, so the hook may already use the connection.
  socket_.store(fd);
  ++reconnects_;
  if (afterReconnect_) afterReconnect_();
  return fd;
}

void Transport::CloseConnection() {
  // The exchange lets one of two simultaneous callers take the descriptor; closing it twice could
  // hit an unrelated file that got the same number.
  const int fd = socket_.exchange(-1);
  if (fd >= 0) sockets_.Close(fd);
}

std::string Transport::SocketErrorText(int code) const {
  switch (code) {
    case kErrorConnect: {
      // The reason on a second line: what plink said when the SSH tunnel
      // did not open, else why the connect failed.
      const std::string& reason = connectDetail_.empty() ? connectFailure_ : connectDetail_;
      return "Ошибка при попытке подключения к серверу " + ServerText() + " !" +
             (reason.empty() ? "" : "\n" + reason);
    }
    case kErrorSilent: return "";
    case kErrorRead: return "Ошибка при чтении из сокета";
    case kErrorWrite: return "Ошибка при попытке записать в сокет";
    case kErrorNoIni: return "Не найден INI файл!";
    default:
      return "Произошла необрабатываемая ошибка. За дополнительной информацией обратитесь к "
             "разработчику.";
  }
}

void Transport::ReportSocketError(int code) {
  // A failed connect and a missing INI file are shown whatever the setting says; the other codes,
  // unknown ones included, need showSocketError, and the silent code shows nothing.
  const bool always = code == kErrorConnect || code == kErrorNoIni;
  if (code == kErrorSilent || (!always && !settings_.showSocketError)) return;
  frontEnd_.ShowMessage(SocketErrorText(code), errorCaption_);
}

}  // namespace terminal::session
