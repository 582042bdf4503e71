// clang 14's libc++ reads and writes integers with std::from_chars and std::to_chars but not
// floating-point numbers. The browser build includes this header in every file (scripts/web.sh),
// adding those overloads the standard has, over strtod and snprintf in the "C" locale the page
// always runs in. Written numbers are the shortest %g text that reads back as the same value.
#pragma once
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 15000
namespace std {
inline from_chars_result __stampedo_from_chars(const char* first, const char* last, double& value) {
  const std::string text(first, last);  // strtod needs an end; the range has none
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])) || text[0] == '+')
    return {first, errc::invalid_argument};
  char* end = nullptr;
  errno = 0;
  const double parsed = std::strtod(text.c_str(), &end);
  if (end == text.c_str()) return {first, errc::invalid_argument};
  const char* ptr = first + (end - text.c_str());
  if (errno == ERANGE) return {ptr, errc::result_out_of_range};
  value = parsed;
  return {ptr, errc()};
}
inline from_chars_result from_chars(const char* first, const char* last, double& value) {
  return __stampedo_from_chars(first, last, value);
}
inline from_chars_result from_chars(const char* first, const char* last, float& value) {
  double d = 0.0;
  const from_chars_result r = __stampedo_from_chars(first, last, d);
  if (r.ec == errc() && std::isfinite(d) && std::fabs(d) > 3.4028234663852886e38) return {r.ptr, errc::result_out_of_range};
  if (r.ec == errc()) value = static_cast<float>(d);
  return r;
}
template <class T>
to_chars_result __stampedo_to_chars(char* first, char* last, T value) {
  char text[48];
  int n = 0;
  for (int digits = 1; digits <= 17; ++digits) {
    n = std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
    if (static_cast<T>(std::strtod(text, nullptr)) == value) break;
  }
  if (n < 0 || n > last - first) return {last, errc::value_too_large};
  std::memcpy(first, text, static_cast<std::size_t>(n));
  return {first + n, errc()};
}
inline to_chars_result to_chars(char* first, char* last, double value) { return __stampedo_to_chars(first, last, value); }
inline to_chars_result to_chars(char* first, char* last, float value) { return __stampedo_to_chars(first, last, value); }
}  // namespace std
#endif
