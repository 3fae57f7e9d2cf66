// Small JSON objects for the page's text messages: string values escaped,
// numbers and booleans as they are.
#pragma once

#include <string>
#include <string_view>

namespace terminal::web {

// `text` as a JSON string literal (UTF-8 passes through; controls, quotes
// and backslashes escaped).
std::string json_string(std::string_view text);

// {"t":"<type>", ...}: add fields with the methods, then take str().
class JsonObject {
 public:
  explicit JsonObject(std::string_view type);
  JsonObject& text(std::string_view name, std::string_view value);
  JsonObject& number(std::string_view name, long long value);
  JsonObject& flag(std::string_view name, bool value);
  std::string str() const { return out_ + "}"; }

 private:
  void name(std::string_view n);
  std::string out_;
};

}  // namespace terminal::web
