#include "unresponsive_page.hpp"

namespace shell {

std::string unresponsive_page(std::string_view text) {
  std::string escaped;
  for (char c : text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      default: escaped += c;
    }
  }
  // Opaque: the window may be a see-through overlay over the whole monitor.
  return "<!doctype html><html><head><meta charset=\"utf-8\"></head>"
         "<body style=\"margin:0;height:100vh;display:flex;align-items:center;justify-content:center;"
         "background:#0f172a;color:#f1f5f9;font:16px sans-serif;text-align:center\">"
         "<p style=\"max-width:22em;padding:1em\">" + escaped + "</p></body></html>";
}

}  // namespace shell
