/*
 * Builds one flat JSON object by appending to a string: the constructor writes the opening brace
 * and the type, each field method adds a comma, name and value.
 */
#include "terminal/web/json_text.h"

#include <cstdio>

namespace terminal::web {

std::string json_string(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    // Where char is signed, UTF-8 bytes are negative and would pass the control test below; as
    // unsigned they are copied unchanged.
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || c == '<') {
      // '<' too, so that no text can close a script element around it.
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", u);
      out += buf;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

JsonObject::JsonObject(std::string_view type) : out_("{\"t\":" + json_string(type)) {}

void JsonObject::name(std::string_view n) { out_ += "," + json_string(n) + ":"; }

JsonObject& JsonObject::text(std::string_view n, std::string_view value) {
  name(n);
  out_ += json_string(value);
  return *this;
}

JsonObject& JsonObject::number(std::string_view n, long long value) {
  name(n);
  out_ += std::to_string(value);
  return *this;
}

JsonObject& JsonObject::flag(std::string_view n, bool value) {
  name(n);
  out_ += value ? "true" : "false";
  return *this;
}

}  // namespace terminal::web
