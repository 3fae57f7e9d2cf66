/*
 * Writes each sent or received block to a stdio file as one record and flushes it at once. Out and
 * In add only the head and tail, while Write does the masking, the writing and the switch-off
 * after an error, all under mutex_. A null file_ means that logging is off: Open sets it, Write
 * clears it on a failure and leaves a message that TakeFailure hands over.
 */
#include "terminal/session/traffic_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/write_failure.h"

namespace terminal::session {

TrafficLog::~TrafficLog() {
  if (file_) std::fclose(file_);
}

bool TrafficLog::Open(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (file_) std::fclose(file_);
  file_ = nullptr;
  // A read-only old log is made writable and removed, as it is replaced.
  ::chmod(path.c_str(), S_IRUSR | S_IWUSR);
  ::unlink(path.c_str());
  // open is used because fopen has no argument for the mode of a new file.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  file_ = ::fdopen(fd, "w+b");
  if (!file_) {
    ::close(fd);
    return false;
  }
  path_ = path;
  return true;
}

bool TrafficLog::enabled() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return file_ != nullptr;
}

void TrafficLog::AddSecret(std::string_view secret) {
  if (secret.empty()) return;
  std::lock_guard<std::mutex> lock(mutex_);
  if (std::find(secrets_.begin(), secrets_.end(), secret) == secrets_.end())
    secrets_.emplace_back(secret);
  // Longer secrets first, so one that contains another is masked whole.
  std::sort(secrets_.begin(), secrets_.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
}

void TrafficLog::Out(const void* data, std::size_t length) {
  Write(" Out:", {static_cast<const char*>(data), length}, {});
}

void TrafficLog::In(const void* data, std::size_t length) {
  Write(" In:", {static_cast<const char*>(data), length}, " #");
}

// Reads secrets_ without locking, so the caller must hold mutex_, as Write does.
std::string TrafficLog::Masked(std::string_view block) const {
  std::string out(block);
  for (const std::string& secret : secrets_) {
    std::size_t pos = 0;
    while ((pos = out.find(secret, pos)) != std::string::npos) {
      out.replace(pos, secret.size(), kMask);
      // Goes on behind the mask just written, 8 characters without its final zero, so the search
      // for this secret does not look into it.
      pos += sizeof kMask - 1;
    }
  }
  return out;
}

void TrafficLog::Write(std::string_view head, std::string_view block, std::string_view tail) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!file_) return;
  const std::string body = secrets_.empty() ? std::string(block) : Masked(block);
  bool ok = true;
  // The "&& ok" at the end keeps an earlier failure while the remaining parts are still tried.
  for (std::string_view part : {head, std::string_view(body), tail})
    if (!part.empty()) ok = std::fwrite(part.data(), 1, part.size(), file_) == part.size() && ok;
  ok = std::fflush(file_) == 0 && ok;
  if (ok) return;
  // Saved first, as fclose may change errno.
  const int error = errno;
  std::fclose(file_);
  file_ = nullptr;
  failure_ = "Не удалось записать журнал обмена " + path_ + ": " +
             platform::WriteFailureReason(error) + ". Журнал отключён.";
}

std::string TrafficLog::TakeFailure() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string failure;
  failure.swap(failure_);
  return failure;
}

}  // namespace terminal::session
