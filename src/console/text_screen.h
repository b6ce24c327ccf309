// The 80x25 colour text display as the program sees it.
//
// TextScreen is the exact model of the display: 25 rows of 80 cells, each a
// code page 437 character and an attribute byte, with the current window,
// the logical cursor, the current attribute and the print rules. Every screen
// decision is made here; a Console only shows the result and delivers keys.
// Rows and columns are 1-based screen positions unless a call says otherwise.
// Out-of-range arguments raise RunTimeError 20 and change nothing, except
// that set_color takes a valid border before it checks the colours.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace claimpad {

class Console;

inline constexpr int screen_rows = 25;
inline constexpr int screen_columns = 80;

struct Cell {
  unsigned char character = ' ';
  unsigned char attribute = 7;
  bool operator==(const Cell&) const = default;
};

using ScreenRow = std::array<Cell, screen_columns>;

struct TextWindow {
  int top = 1, left = 1, bottom = screen_rows, right = screen_columns;
  int height() const { return bottom - top + 1; }
  int width() const { return right - left + 1; }
};

// A (foreground, background) pair as the screens set it.
struct ScreenColor {
  int foreground;
  int background;
};

// The colours every screen of both programs shares: white on blue for the
// screens, white on light red for the bars and messages over them.
inline constexpr ScreenColor screen_blue{15, 9};
inline constexpr ScreenColor bar_red{15, 12};

// One key press reduced to its character code: 0 for keys without a
// character, 13 Enter, 27 Esc, 8 Backspace, 9 Tab, 3 Ctrl-C.
using KeyPress = unsigned char;

inline constexpr KeyPress key_none = 0;
inline constexpr KeyPress key_ctrl_c = 3;
inline constexpr KeyPress key_backspace = 8;
inline constexpr KeyPress key_enter = 13;
inline constexpr KeyPress key_esc = 27;

class TextScreen {
 public:
  explicit TextScreen(Console& console);

  // Window and cursor.
  void set_window(int top, int left, int bottom, int right);
  void clear_window();
  // Row and column relative to the window; an omitted one stays.
  void move_cursor(std::optional<int> row, std::optional<int> column);
  void show_cursor(int flag);

  // Colours.
  void set_color(int foreground, int background, std::optional<int> border = std::nullopt);
  void set_color(ScreenColor color) { set_color(color.foreground, color.background); }
  // Puts back an attribute read from attribute(), as a typed entry does
  // with the colour its field is typed in.
  void set_attribute(unsigned char attribute) { attribute_ = attribute; }

  // Printing.
  void put_char(unsigned char character);
  void print_text(std::string_view text);
  void line_end();
  void comma_stop();
  void tab_to(int column);
  void print_spaces(int count);
  void print_integer(std::int16_t value);

  // Keys.
  KeyPress read_key();
  void set_break_check(int flag);
  bool break_check() const { return break_check_; }
  bool break_seen() const;

  // The line editor shows the cursor while a line is typed, whatever the
  // cursor-visible flag says.
  void set_entry_cursor(bool shown) { entry_cursor_ = shown; }

  // Brings the display up to date (before pauses and at every end).
  void present();

  // What the display shows.
  const Cell& cell(int row, int column) const { return cells_[row - 1][column - 1]; }
  const ScreenRow& row_cells(int row) const { return cells_[row - 1]; }
  const TextWindow& window() const { return window_; }
  int cursor_row() const { return cursor_row_; }
  int cursor_column() const { return cursor_column_; }
  unsigned char attribute() const { return attribute_; }
  int border() const { return border_; }
  bool cursor_visible() const { return cursor_visible_; }
  // Whether the hardware cursor shows at the logical cursor.
  bool cursor_shown() const { return cursor_visible_ || entry_cursor_; }

 private:
  void scroll_window_up();
  void fill_row(int row, int left, int right);

  Console& console_;
  std::array<ScreenRow, screen_rows> cells_{};
  TextWindow window_{};
  int cursor_row_ = 1, cursor_column_ = 1;
  unsigned char attribute_ = 7;
  int border_ = 0;
  bool cursor_visible_ = false;
  bool entry_cursor_ = false;
  bool break_check_ = true;
};

// The attribute byte that set_color gives for a pair.
unsigned char attribute_of(int foreground, int background);

}  // namespace claimpad
