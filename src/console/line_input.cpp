#include "console/line_input.h"

#include <algorithm>

#include "console/text_screen.h"
#include "core/calendar_date.h"
#include "core/number_reader.h"

namespace claimpad {

namespace {

constexpr char quotation_mark = '"';
constexpr char comma = ',';

constexpr bool is_blank(char c) { return c == ' '; }

// A comma that ended a quoted item may only be the last character of the
// line.
bool leaves_text(const ScannedItem& scanned, std::string_view line) {
  return scanned.ended_at_comma && scanned.next < line.size();
}

// The rest of a quoted item: the text up to the closing quotation mark (or
// the end of the line), then only blanks before the end or a comma.
ScannedItem scan_quoted(std::string_view line, std::size_t open) {
  ScannedItem scanned;
  const std::size_t start = open + 1;
  const std::size_t close = line.find(quotation_mark, start);
  if (close == std::string_view::npos) {
    scanned.taken = true;
    scanned.item = line.substr(start);
    scanned.next = line.size();
    return scanned;
  }
  scanned.item = line.substr(start, close - start);
  std::size_t at = close + 1;
  while (at < line.size() && is_blank(line[at])) ++at;
  if (at == line.size()) {
    scanned.taken = true;
    scanned.next = at;
  } else if (line[at] == comma) {
    scanned.taken = true;
    scanned.ended_at_comma = true;
    scanned.next = at + 1;
  }
  return scanned;
}

// An unquoted item: the rest of the line without its outer blanks. A number
// loses one comma that ends the line, and the blanks before it.
ScannedItem scan_plain(std::string_view line, std::size_t start, ItemKind kind) {
  ScannedItem scanned;
  scanned.taken = true;
  scanned.next = line.size();
  std::size_t last = line.size();
  while (last > start && is_blank(line[last - 1])) --last;
  if (kind == ItemKind::number && last > start && line[last - 1] == comma &&
      last == line.size()) {
    scanned.ended_at_comma = true;
    --last;
    while (last > start && is_blank(line[last - 1])) --last;
  }
  scanned.item = line.substr(start, last - start);
  return scanned;
}

constexpr KeyPress key_yes_lower = 'y';
constexpr KeyPress key_yes_upper = 'Y';

}  // namespace

ScannedItem scan_item(std::string_view line, std::size_t from, ItemKind kind) {
  if (from > line.size()) return {};
  std::size_t at = from;
  while (at < line.size() && is_blank(line[at])) ++at;
  if (at == line.size()) {
    ScannedItem empty;
    empty.taken = true;
    empty.item = line.substr(at, 0);
    empty.next = line.size() + 1;
    return empty;
  }
  if (line[at] == quotation_mark) return scan_quoted(line, at);
  return scan_plain(line, at, kind);
}

void LineInput::read_entry_line() { read_line(false); }

LineInput::LineEnd LineInput::read_line(bool escape_ends) {
  screen_.set_entry_cursor(true);
  echo_attribute_ = screen_.attribute();
  length_ = 0;
  LineEnd end = LineEnd::enter;
  while (true) {
    const KeyPress key = screen_.read_key();
    if (key == key_backspace) {
      if (length_ == 0) continue;
      --length_;
      screen_.put_char(key_backspace);
      screen_.put_char(' ');
      screen_.put_char(key_backspace);
      continue;
    }
    if (key == key_enter) break;
    if (key == key_esc && escape_ends) {
      end = LineEnd::escape;
      break;
    }
    if (length_ == entry_line_capacity) continue;
    if (key < 32) continue;
    under_[length_] = screen_.cell(screen_.cursor_row(), screen_.cursor_column()).attribute;
    line_[length_++] = key;
    screen_.put_char(key);
  }
  echo_end_ = {screen_.cursor_row(), screen_.cursor_column()};
  screen_.set_entry_cursor(false);
  return end;
}

template <typename Reads>
bool LineInput::take_item(bool number, const EntryRules& rules, Reads reads,
                          std::string_view& item) {
  const bool may_abandon = !rules.abandon_question.empty();
  while (true) {
    if (read_line(may_abandon) == LineEnd::escape) {
      if (abandon_confirmed(rules.abandon_question)) return false;
      return_to_field();
      continue;
    }
    const ScannedItem scanned =
        scan_item(entry_line(), 0, number ? ItemKind::number : ItemKind::text);
    std::string_view refusal;
    if (!scanned.taken || !reads(scanned.item) || leaves_text(scanned, entry_line())) {
      refusal = redo_message;
    } else if (rules.date && !scanned.item.empty() && !read_typed_date(scanned.item)) {
      refusal = not_a_date_message;
    }
    if (refusal.empty()) {
      screen_.line_end();
      if (message_shown_) clear_message();
      item = scanned.item;
      return true;
    }
    refuse(refusal);
  }
}

std::optional<std::string> LineInput::input_text(const EntryRules& rules) {
  std::string_view item;
  if (!take_item(false, rules, [](std::string_view) { return true; }, item)) return std::nullopt;
  return std::string(item);
}

std::optional<double> LineInput::input_number(const EntryRules& rules) {
  double value = 0;
  std::string_view item;
  const auto reads = [&value](std::string_view typed) { return read_number(typed, value); };
  if (!take_item(true, rules, reads, item)) return std::nullopt;
  return value;
}

std::string LineInput::input_text() { return *input_text(EntryRules{}); }

double LineInput::input_number() { return *input_number(EntryRules{}); }

// The question stands on the message line until the answer; a yes leaves it
// for the screen that comes next to clear.
bool LineInput::abandon_confirmed(std::string_view question) {
  show_message(question);
  const KeyPress answer = screen_.read_key();
  if (answer == key_yes_lower || answer == key_yes_upper) {
    message_shown_ = false;
    return true;
  }
  // The echo goes before the line is cleared: a long one that ran onto the
  // message line would otherwise leave its colour there.
  erase_echo();
  clear_message();
  return false;
}

// The line cannot be taken: the reason on the message line, and the field
// typed again where it stands. Nothing of the refused line is kept. The
// echo goes first, so that one that ran onto the message line does not
// blank the start of the reason.
void LineInput::refuse(std::string_view message) {
  erase_echo();
  show_message(message);
  return_to_field();
}

void LineInput::return_to_field() {
  move_to(echo_start());
  screen_.set_attribute(echo_attribute_);
}

// The echo is the last `length_` cells before the cursor that followed it,
// counted through the window row by row; counting back from its end holds
// even when the echo scrolled the window.
LineInput::Place LineInput::echo_start() const {
  const TextWindow& window = screen_.window();
  const int width = window.width();
  const int end = (echo_end_.row - window.top) * width + (echo_end_.column - window.left);
  const int start = std::max(0, end - static_cast<int>(length_));
  return {window.top + start / width, window.left + start % width};
}

void LineInput::move_to(Place place) {
  const TextWindow& window = screen_.window();
  screen_.move_cursor(place.row - window.top + 1, place.column - window.left + 1);
}

// The field's row is blanked in the colour it was typed in. An echo that
// wrapped onto the rows below is no part of the field there, so those cells
// get back the colour they had before it.
void LineInput::erase_echo() {
  const Place start = echo_start();
  const TextWindow& window = screen_.window();
  const int width = window.width();
  const int cells = (echo_end_.row - start.row) * width + (echo_end_.column - start.column);
  const int on_field_row = std::min(cells, window.right - start.column + 1);
  print_elsewhere(start, {}, on_field_row, echo_attribute_);
  const Place cursor{screen_.cursor_row(), screen_.cursor_column()};
  const unsigned char current = screen_.attribute();
  const std::size_t first = static_cast<std::size_t>(std::max(0, static_cast<int>(length_) - cells));
  for (int i = on_field_row; i < cells; ++i) {
    move_to({start.row + 1 + (i - on_field_row) / width,
             window.left + (i - on_field_row) % width});
    screen_.set_attribute(under_[first + static_cast<std::size_t>(i)]);
    screen_.put_char(' ');
  }
  move_to(cursor);
  screen_.set_attribute(current);
}

void LineInput::show_message(std::string_view message) {
  print_message_line(message, attribute_of(bar_red.foreground, bar_red.background));
  message_shown_ = true;
}

void LineInput::clear_message() {
  print_message_line({}, attribute_of(screen_blue.foreground, screen_blue.background));
  message_shown_ = false;
}

void LineInput::print_message_line(std::string_view message, unsigned char attribute) {
  const TextWindow& window = screen_.window();
  print_elsewhere({window.bottom, window.left}, message, window.width() - 1, attribute);
}

// `text` padded with blanks to `cells` characters, printed at `place` in the
// attribute; the cursor and the colour of the entry stay as they were.
void LineInput::print_elsewhere(Place place, std::string_view text, int cells,
                                unsigned char attribute) {
  const Place cursor{screen_.cursor_row(), screen_.cursor_column()};
  const unsigned char current = screen_.attribute();
  move_to(place);
  screen_.set_attribute(attribute);
  for (int i = 0; i < cells; ++i) {
    const std::size_t at = static_cast<std::size_t>(i);
    screen_.put_char(at < text.size() ? static_cast<unsigned char>(text[at]) : ' ');
  }
  move_to(cursor);
  screen_.set_attribute(current);
}

}  // namespace claimpad
