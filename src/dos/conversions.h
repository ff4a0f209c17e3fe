// Conversions between numbers and text, as the PC's BASIC run-time makes them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vigilor {

// A sign place (blank or "-") and the digits, no trailing blank.
std::string NumberText(std::int32_t value);
// Single precision: whole numbers of up to 7 digits as integers, otherwise up to 7 significant
// digits without trailing zeros and without a 0 before the point (.5).
std::string NumberText(float value);
// The longest leading decimal number after blanks, tabs and line feeds; 0 when there is none.
double TextToNumber(std::string_view text);
// Nearest integer, halves to the even neighbour.
double RoundToInteger(double value);
double FloorOf(double value);
// a-z to A-Z, every other byte unchanged.
std::string UpperCase(std::string_view text);
// The same for one byte.
constexpr char UpperLetter(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace vigilor
