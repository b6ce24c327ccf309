/*
 * Keeps a grid of cells that printing writes into, and hands it to the console only when a key is
 * read or present is called. Text, spaces and numbers go through put_char, which writes at the
 * cursor in the current attribute, wraps inside the window and scrolls it. Clearing and scrolling
 * fill with that same attribute, so the colour has to be set before them.
 */
#include "console/text_screen.h"

#include "console/console.h"
#include "core/failure.h"
#include "core/number_format.h"

namespace claimpad {

namespace {

void require(bool condition, ErrorSite site) {
  if (!condition) raise_error(20, site);
}

}  // namespace

// Foreground takes bits 0 to 3, background bits 4 to 6, and a foreground of 16 or more sets bit 7.
// The pair 15, 9 gives 15 + (1 << 4) = 31, as 9 % 8 is 1.
unsigned char attribute_of(int foreground, int background) {
  unsigned attribute = static_cast<unsigned>(foreground % 16) |
                       (static_cast<unsigned>(background % 8) << 4);
  if (foreground >= 16) attribute |= 0x80;
  return static_cast<unsigned char>(attribute);
}

TextScreen::TextScreen(Console& console) : console_(console) {}

void TextScreen::set_window(int top, int left, int bottom, int right) {
  require(1 <= top && top < bottom && bottom <= screen_rows && 1 <= left && left < right &&
              right <= screen_columns,
          ErrorSite::set_window);
  window_ = {top, left, bottom, right};
  cursor_row_ = top;
  cursor_column_ = left;
}

void TextScreen::clear_window() {
  for (int row = window_.top; row <= window_.bottom; ++row) fill_row(row, window_.left, window_.right);
  cursor_row_ = window_.top;
  cursor_column_ = window_.left;
}

void TextScreen::move_cursor(std::optional<int> row, std::optional<int> column) {
  int new_row = cursor_row_, new_column = cursor_column_;
  if (row) {
    require(1 <= *row && *row <= window_.height(), ErrorSite::move_cursor);
    new_row = window_.top + *row - 1;
  }
  if (column) {
    require(1 <= *column && *column <= window_.width(), ErrorSite::move_cursor);
    new_column = window_.left + *column - 1;
  }
  // Stored only after both checks, so a bad column leaves the row unmoved too.
  cursor_row_ = new_row;
  cursor_column_ = new_column;
}

void TextScreen::show_cursor(int flag) { cursor_visible_ = (flag & 0xFF) != 0; }

void TextScreen::set_color(int foreground, int background, std::optional<int> border) {
  // A given border takes effect before the colours are checked.
  if (border) {
    require(*border >= 0 && *border <= 31, ErrorSite::set_color);
    border_ = *border;
  }
  require(foreground >= 0 && foreground <= 31 && background >= 0 && background <= 15,
          ErrorSite::set_color);
  attribute_ = attribute_of(foreground, background);
}

void TextScreen::put_char(unsigned char character) {
  if (break_check_ && console_.take_waiting_ctrl_c()) end_program();
  // Backspace moves without erasing: from the left edge to the right end of the row above, and
  // nowhere from the window's top left.
  if (character == key_backspace) {
    if (cursor_column_ > window_.left) {
      --cursor_column_;
    } else if (cursor_row_ > window_.top) {
      --cursor_row_;
      cursor_column_ = window_.right;
    }
    return;
  }
  cells_[cursor_row_ - 1][cursor_column_ - 1] = {character, attribute_};
  // The wrap comes at once, not with the next character, so writing the bottom right cell scrolls
  // the window.
  if (cursor_column_ == window_.right) {
    line_end();
  } else {
    ++cursor_column_;
  }
}

void TextScreen::print_text(std::string_view text) {
  for (char c : text) put_char(static_cast<unsigned char>(c));
}

void TextScreen::line_end() {
  if (cursor_row_ == window_.bottom) {
    scroll_window_up();
  } else {
    ++cursor_row_;
  }
  cursor_column_ = window_.left;
}

void TextScreen::comma_stop() {
  // Stops are screen columns 9, 17, 25 and so on: from column 10, 8 * (9 / 8 + 1) + 1 = 17, seven
  // spaces. A stop at or past the right edge starts a new line instead.
  int zone = 8 * ((cursor_column_ - 1) / 8 + 1) + 1;
  if (zone < window_.right) {
    print_spaces(zone - cursor_column_);
  } else {
    line_end();
  }
}

void TextScreen::tab_to(int column) {
  require(column >= 1, ErrorSite::tab_to);
  if (column > cursor_column_) {
    print_spaces(column - cursor_column_);
  } else {
    line_end();
    print_spaces(column - 1);
  }
}

void TextScreen::print_spaces(int count) {
  for (int i = 0; i < count; ++i) put_char(' ');
}

void TextScreen::print_integer(std::int16_t value) {
  std::array<char, 8> buffer;
  print_text(format_integer(value, buffer));
}

KeyPress TextScreen::read_key() {
  while (true) {
    console_.present(*this);
    int key = console_.wait_key();
    // A break is acted on before the key is looked at. With the check off, woken_by_break returns
    // nothing and the loop presents and waits again.
    if (break_check_ && console_.break_reported()) end_program();
    if (key == Console::character_not_held) {
      // Nothing could show it, so nothing takes it; the bell says so.
      console_.ring_bell();
      continue;
    }
    if (key != Console::woken_by_break) return static_cast<KeyPress>(key);
  }
}

void TextScreen::set_break_check(int flag) { break_check_ = flag != 0; }

bool TextScreen::break_seen() const { return console_.break_reported(); }

void TextScreen::present() { console_.present(*this); }

void TextScreen::scroll_window_up() {
  for (int row = window_.top; row < window_.bottom; ++row) {
    for (int column = window_.left; column <= window_.right; ++column) {
      // cells_ counts from 0, so cells_[row] is the screen row below; going top down reads each
      // row before it is overwritten.
      cells_[row - 1][column - 1] = cells_[row][column - 1];
    }
  }
  fill_row(window_.bottom, window_.left, window_.right);
}

void TextScreen::fill_row(int row, int left, int right) {
  for (int column = left; column <= right; ++column) cells_[row - 1][column - 1] = {' ', attribute_};
}

}  // namespace claimpad
