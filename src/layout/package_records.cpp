/*
 * Copies file data into the fixed-size records, dropping whatever exceeds a record's length.
 */
#include "layout/package_records.h"

#include <algorithm>

namespace vigilor {

namespace {
template <std::size_t N>
void AssignBytes(std::array<std::uint8_t, N>& bytes, std::string_view data) {
  // Clearing first keeps a shorter read from leaving bytes of an earlier record.
  bytes.fill(0);
  std::copy_n(data.begin(), std::min(data.size(), N), bytes.begin());
}
}  // namespace

void OptionsRecord::Assign(std::string_view data) {
  AssignBytes(bytes, data);
}
void NodeConfigRecord::Assign(std::string_view data) {
  AssignBytes(bytes, data);
}

}  // namespace vigilor
