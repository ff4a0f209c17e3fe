// The lines of an error log (TOLVANE.ERR) as tests compare them.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <regex>
#include <string>
#include <vector>

namespace vigilor::testing {

// The log's lines, each of which must end in CR LF.
inline std::vector<std::string> LogLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  EXPECT_EQ(start, text.size()) << "a log line without CR LF: " << text.substr(start);
  return lines;
}

// The lines with each entry header's date line, which a real clock makes, replaced by "DATE".
inline std::vector<std::string> WithDatesMasked(std::vector<std::string> lines) {
  static const std::regex date(R"(\d\d-\d\d-\d\d \(\d\d:\d\d\) Tolvane v1\.0)");
  for (std::string& line : lines) {
    if (std::regex_match(line, date)) line = "DATE";
  }
  return lines;
}

inline std::vector<std::string> Concat(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

}  // namespace vigilor::testing
