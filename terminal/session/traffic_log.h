// The optional traffic log (LOG_FILE): raw records with no separators,
// " Out:" + the block for a sent block, " In:" + the block + " #" for a
// received one. Secrets (passwords) registered with AddSecret never reach
// the file: every occurrence in a record is written as "********".
// Thread-safe: both the reader and the window thread write records.
#pragma once

#include <cstddef>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace terminal::session {

class TrafficLog {
 public:
  TrafficLog() = default;
  ~TrafficLog();
  TrafficLog(const TrafficLog&) = delete;
  TrafficLog& operator=(const TrafficLog&) = delete;

  // Deletes the file and creates it anew (mode 0600, as it may hold host
  // data). False, with logging off, when it cannot be created.
  bool Open(const std::string& path);
  bool enabled() const;

  void AddSecret(std::string_view secret);

  void Out(const void* data, std::size_t length);
  void In(const void* data, std::size_t length);

  // After a record that could not be written (a full disk) logging is off;
  // the message for the user, once, naming the file; "" otherwise.
  std::string TakeFailure();

  static constexpr char kMask[] = "********";

 private:
  void Write(std::string_view head, std::string_view block, std::string_view tail);
  std::string Masked(std::string_view block) const;

  mutable std::mutex mutex_;
  std::FILE* file_ = nullptr;
  std::string path_;
  std::string failure_;
  std::vector<std::string> secrets_;
};

}  // namespace terminal::session
