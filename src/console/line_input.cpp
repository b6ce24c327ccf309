#include "console/line_input.h"

#include "console/text_screen.h"
#include "core/number_reader.h"

namespace claimpad {

namespace {

constexpr char quotation_mark = '"';
constexpr char comma = ',';
constexpr std::string_view redo_message = "?REDO FROM START";

constexpr bool is_blank(char c) { return c == ' '; }

// A comma that ended the item may only be the last character of the line.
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

// An unquoted item: up to the first comma or the end, trailing blanks cut.
ScannedItem scan_plain(std::string_view line, std::size_t start) {
  ScannedItem scanned;
  scanned.taken = true;
  std::size_t end = line.find(comma, start);
  if (end == std::string_view::npos) {
    end = line.size();
    scanned.next = end;
  } else {
    scanned.ended_at_comma = true;
    scanned.next = end + 1;
  }
  std::size_t last = end;
  while (last > start && is_blank(line[last - 1])) --last;
  scanned.item = line.substr(start, last - start);
  return scanned;
}

}  // namespace

ScannedItem scan_item(std::string_view line, std::size_t from) {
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
  return scan_plain(line, at);
}

void LineInput::read_entry_line() {
  screen_.set_entry_cursor(true);
  length_ = 0;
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
    if (length_ == entry_line_capacity) continue;
    if (key < 32) continue;
    line_[length_++] = key;
    screen_.put_char(key);
  }
  screen_.set_entry_cursor(false);
  scan_ = 0;
}

template <typename Reads>
std::string_view LineInput::take_item(Reads reads) {
  read_entry_line();
  while (true) {
    screen_.line_end();
    const ScannedItem scanned = scan_item(entry_line(), scan_);
    if (scanned.taken && reads(scanned.item) && !leaves_text(scanned, entry_line())) {
      scan_ = scanned.next;
      return scanned.item;
    }
    redo_from_start();
  }
}

std::string LineInput::input_text() {
  return std::string(take_item([](std::string_view) { return true; }));
}

double LineInput::input_number() {
  double value = 0;
  take_item([&value](std::string_view item) { return read_number(item, value); });
  return value;
}

// The line could not be read as asked: say so on the rows below and take a
// whole new line. Nothing of the refused line is kept.
void LineInput::redo_from_start() {
  screen_.line_end();
  screen_.print_text(redo_message);
  screen_.line_end();
  read_entry_line();
}

}  // namespace claimpad
