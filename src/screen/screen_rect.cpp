// Builds and reads SavedImage texts: a two-byte size header (columns - 1, rows - 1), the cells
// row by row as screen memory holds them, and two spare bytes.
#include "screen/screen_rect.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <span>
#include <type_traits>
#include <utility>

namespace vigilor {

namespace {

// Single-line frame: corners, edges and a blank fill, in the order a frame string uses.
constexpr std::string_view DefaultFrame = "\xDA\xC4\xBF\xB3 \xB3\xC0\xC4\xD9";
constexpr std::size_t FrameLength = 9;
constexpr std::size_t ImageHeaderLength = 2;
constexpr std::size_t ImageSpareLength = 2;

}  // namespace

void SaveScreenRect(const ScreenBuffer& screen, int top, int left, int bottom, int right,
                    SavedImage& image) {
  if (top < 1 || bottom > ScreenRows || left < 1 || right > ScreenColumns) return;
  if (top > bottom || left > right) return;
  const int rows = bottom - top + 1;
  const int columns = right - left + 1;
  image.assign(static_cast<std::size_t>(rows * columns * 2) + ImageHeaderLength + ImageSpareLength,
               ' ');
  image[0] = static_cast<char>(columns - 1);
  image[1] = static_cast<char>(rows - 1);
  // A row of cells is laid out as the image holds it, character and attribute byte by byte.
  static_assert(sizeof(Cell) == 2 && std::is_trivially_copyable_v<Cell>);
  const auto rowBytes = static_cast<std::size_t>(columns) * sizeof(Cell);
  std::size_t offset = ImageHeaderLength;
  for (int row = top; row <= bottom; ++row, offset += rowBytes) {
    std::memcpy(image.data() + offset, &screen.At(row, left), rowBytes);
  }
}

void RestoreScreenRect(ScreenBuffer& screen, int top, int left, const SavedImage& image) {
  if (top < 1 || top > ScreenRows || left < 1 || left > ScreenColumns) return;
  if (image.size() < ImageHeaderLength) return;
  const int columns = static_cast<unsigned char>(image[0]) + 1;
  const int rows = static_cast<unsigned char>(image[1]) + 1;
  // An image shorter than its header claims is not one that SaveScreenRect made.
  if (image.size() < static_cast<std::size_t>(rows * columns * 2) + ImageHeaderLength) return;
  // Cells past the screen edge are dropped rather than written outside the buffer; the rest of
  // each row is laid back as SaveScreenRect took it.
  const int shownRows = std::min(rows, ScreenRows - top + 1);
  const auto shownBytes =
      static_cast<std::size_t>(std::min(columns, ScreenColumns - left + 1)) * sizeof(Cell);
  const auto rowBytes = static_cast<std::size_t>(columns) * sizeof(Cell);
  std::size_t offset = ImageHeaderLength;
  for (int row = top; row < top + shownRows; ++row, offset += rowBytes) {
    const std::span<Cell> cells = screen.WritableRow(row);
    std::memcpy(&cells[static_cast<std::size_t>(left - 1)], image.data() + offset, shownBytes);
  }
}

void FillAttribute(ScreenBuffer& screen, int top, int left, int bottom, int right,
                   std::uint8_t attribute) {
  // Only the cells on the screen, and only their rows marked written.
  const int first = std::max(left, 1);
  const int last = std::min(right, ScreenColumns);
  if (first > last) return;
  for (int row = std::max(top, 1); row <= std::min(bottom, ScreenRows); ++row) {
    const std::span<Cell> cells = screen.WritableRow(row);
    for (int column = first; column <= last; ++column) {
      cells[static_cast<std::size_t>(column - 1)].attribute = attribute;
    }
  }
}

void DrawBox(Console& console, Mouse& mouse, int top, int left, int bottom, int right,
             int foreground, int background, std::string_view frame, bool fill) {
  if (frame.size() < FrameLength) frame = DefaultFrame;
  if (right - left < 2 || bottom - top < 2 || left < 1 || top < 2 || right > ScreenColumns ||
      bottom > ScreenRows) {
    return;
  }
  const HiddenPointer hidden(mouse);
  const int columns = right - left + 1;
  const auto width = static_cast<std::size_t>(columns);
  // A row of the box: its two ends and the middle between them, built in place (the box is
  // on the screen, so no wider than it).
  std::array<char, ScreenColumns> line{};
  const auto row = [&](std::size_t first) {
    line[0] = frame[first];
    std::fill_n(line.begin() + 1, width - 2, frame[first + 1]);
    line[width - 1] = frame[first + 2];
    return std::string_view(line.data(), width);
  };
  console.SetColours(foreground, background);
  console.MoveCursor(top, left);
  console.WriteText(row(0));
  console.MoveCursor(bottom, left);
  console.WriteText(row(6));
  const std::string_view middle = fill ? row(3) : std::string_view();
  for (int r = top + 1; r < bottom; ++r) {
    console.MoveCursor(r, left);
    if (fill) {
      console.WriteText(middle);
    } else {
      console.WriteText(frame.substr(3, 1));
      console.MoveCursor(r, right);
      console.WriteText(frame.substr(5, 1));
    }
  }
  console.MoveCursor(top + 1, left + 1);
}

void ScrollRect(ScreenBuffer& screen, int top, int left, int bottom, int right, int lines,
                int colour) {
  if (top > bottom) std::swap(top, bottom);
  if (left > right) std::swap(left, right);
  if (top < 2 || bottom > ScreenRows || left < 1 || right > ScreenColumns) return;
  const int rows = bottom - top + 1;
  const Cell blank{' ', static_cast<std::uint8_t>((colour & 0x07) << 4)};
  // As the video BIOS does, a count of 0 or one that covers the rectangle blanks it all.
  const int distance = lines == 0 || std::abs(lines) >= rows ? rows : std::abs(lines);
  const bool up = lines >= 0;
  for (int step = 0; step < rows; ++step) {
    // Upwards the rows are filled from the top, downwards from the bottom, so that no source
    // row is overwritten before it has been moved.
    const int row = up ? top + step : bottom - step;
    const int source = up ? row + distance : row - distance;
    const bool moved = up ? source <= bottom : source >= top;
    const std::span<Cell> cells = screen.WritableRow(row).subspan(
        static_cast<std::size_t>(left - 1), static_cast<std::size_t>(right - left + 1));
    if (moved) {
      const Cell* from = &std::as_const(screen).At(source, left);
      std::copy(from, from + cells.size(), cells.begin());
    } else {
      std::fill(cells.begin(), cells.end(), blank);
    }
  }
}

}  // namespace vigilor
