#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"

namespace claimpad {
namespace {

// Bytes as the terminal sent them, one read at a time: read at at_ms, and
// not yet waiting at after_ms (at_ms itself when not given).
struct Chunk {
  std::string bytes;
  std::int64_t at_ms;
  std::optional<std::int64_t> after_ms = std::nullopt;
};

constexpr int not_held = Console::character_not_held;

struct DecodeCase {
  const char* name;
  std::vector<Chunk> chunks;
  std::int64_t taken_at_ms;  // when the keys are taken
  std::vector<int> keys;     // every key decided by then, in order
  std::size_t bytes_left = 0;
};

std::vector<int> take_all(KeyDecoder& decoder, std::int64_t now) {
  std::vector<int> keys;
  while (std::optional<int> key = decoder.take_key(now)) keys.push_back(*key);
  return keys;
}

class KeyDecoderCases : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(KeyDecoderCases, DecodesKeysInOrder) {
  const DecodeCase& c = GetParam();
  KeyDecoder decoder;
  for (const Chunk& chunk : c.chunks) {
    decoder.add_bytes(chunk.bytes, chunk.after_ms.value_or(chunk.at_ms), chunk.at_ms);
  }
  EXPECT_EQ(take_all(decoder, c.taken_at_ms), c.keys);
  EXPECT_EQ(decoder.bytes_waiting(), c.bytes_left);
}

// The escape wait is 40 ms; a byte 41 ms after the one before it starts a
// new key press.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyDecoderCases,
    ::testing::Values(
        DecodeCase{"letters_as_typed", {{"aZ7", 0}}, 0, {'a', 'Z', '7'}},
        DecodeCase{"enter_is_cr", {{"\r", 0}}, 0, {13}},
        DecodeCase{"line_feed_is_enter_too", {{"\n", 0}}, 0, {13}},
        DecodeCase{"delete_and_ctrl_h_are_backspace", {{"\x7f\b", 0}}, 0, {8, 8}},
        DecodeCase{"tab_ctrl_c_and_nul", {{std::string("\t\x03\0", 3), 0}}, 0, {9, 3, 0}},
        DecodeCase{"lone_esc_waits", {{"\x1b", 0}}, 39, {}, 1},
        DecodeCase{"lone_esc_after_the_wait", {{"\x1b", 0}}, 40, {27}},
        DecodeCase{"esc_then_a_letter_much_later", {{"\x1b", 0}, {"x", 100}}, 100, {27, 'x'}},
        DecodeCase{"esc_then_bracket_much_later", {{"\x1b", 0}, {"[A", 100}}, 100,
                   {27, '[', 'A'}},
        DecodeCase{"esc_esc_is_two_escs", {{"\x1b\x1b", 0}}, 40, {27, 27}},
        DecodeCase{"cursor_key_is_one_key", {{"\x1b[A", 0}}, 0, {0}},
        DecodeCase{"csi_with_parameters", {{"\x1b[1;5C\x1b[15~", 0}}, 0, {0, 0}},
        DecodeCase{"ss3_function_key", {{"\x1bOP", 0}}, 0, {0}},
        DecodeCase{"linux_console_function_key", {{"\x1b[[A", 0}}, 0, {0}},
        DecodeCase{"alt_letter", {{"\x1bx", 0}}, 0, {0}},
        DecodeCase{"alt_utf8_letter", {{"\x1b\xc3\xa9", 0}}, 0, {0}},
        DecodeCase{"key_then_sequence_coalesced", {{"x\x1b[Ay", 0}}, 0, {'x', 0, 'y'}},
        DecodeCase{"key_then_sequence_in_two_reads", {{"x", 0}, {"\x1b[A", 5}}, 5, {'x', 0}},
        DecodeCase{"sequence_split_across_reads", {{"\x1b[", 0}, {"1;2", 10}, {"D", 20}}, 20,
                   {0}},
        DecodeCase{"started_sequence_waits", {{"\x1b[1", 0}}, 39, {}, 3},
        DecodeCase{"cut_sequence_ends_after_the_wait", {{"\x1b[1", 0}}, 40, {0}},
        DecodeCase{"sequence_broken_by_enter", {{"\x1b[1\r", 0}}, 0, {0, 13}},
        DecodeCase{"sequence_broken_by_a_gap", {{"\x1b[1", 0}, {"A", 100}}, 100, {0, 'A'}},
        DecodeCase{"type_ahead_keeps_its_order", {{"ab\x1b[Bc\x1bOQ\rd", 0}}, 0,
                   {'a', 'b', 0, 'c', 0, 13, 'd'}},
        DecodeCase{"utf8_e_acute_is_130", {{"\xc3\xa9", 0}}, 0, {130}},
        DecodeCase{"utf8_double_line_is_205", {{"\xe2\x95\x90", 0}}, 0, {205}},
        DecodeCase{"utf8_sharp_s_is_225", {{"\xc3\x9f", 0}}, 0, {225}},
        DecodeCase{"utf8_no_break_space_is_255", {{"\xc2\xa0", 0}}, 0, {255}},
        // A letter the code page lacks is its base letter; any other
        // character it lacks is no key of code 0 but one it cannot hold.
        DecodeCase{"utf8_i_acute_is_i", {{"\xc3\x8d", 0}}, 0, {'I'}},
        DecodeCase{"utf8_l_stroke_is_l", {{"\xc5\x81\xc5\x82", 0}}, 0, {'L', 'l'}},
        DecodeCase{"utf8_euro_is_not_held", {{"\xe2\x82\xac", 0}}, 0, {not_held}},
        DecodeCase{"utf8_emoji_is_not_held", {{"\xf0\x9f\x98\x80", 0}}, 0, {not_held}},
        DecodeCase{"note_symbol_is_not_enter", {{"\xe2\x99\xaa", 0}}, 0, {not_held}},
        DecodeCase{"utf8_split_across_reads", {{"\xc3", 0}, {"\xa9", 5}}, 5, {130}},
        DecodeCase{"utf8_started_waits", {{"\xe2\x95", 0}}, 10, {}, 2},
        DecodeCase{"utf8_cut_by_a_letter", {{"\xc3" "A", 0}}, 0, {0, 'A'}},
        DecodeCase{"stray_continuation_byte", {{"\xa9x", 0}}, 0, {0, 'x'}},
        DecodeCase{"overlong_ascii_is_no_letter", {{"\xe0\x81\x81", 0}}, 0, {0}},
        // A held-up reader: the bytes were read late, but they had come
        // before the escape wait ran out, so they belong together.
        DecodeCase{"sequence_read_late", {{"\x1b", 0}, {"[A", 100, 1}}, 100, {0}},
        DecodeCase{"sequence_read_late_in_pieces", {{"\x1b[", 0}, {"1;5", 70, 2}, {"C", 150, 72}},
                   150, {0}},
        DecodeCase{"alt_key_read_late", {{"\x1b", 0}, {"x", 100, 1}}, 100, {0}},
        DecodeCase{"utf8_read_late", {{"\xc3", 0}, {"\xa9", 100, 1}}, 100, {130}},
        // Nothing was waiting 60 ms after the Esc: what came later is a key
        // of its own, however soon it was read.
        DecodeCase{"esc_then_a_letter_seen_to_come_later", {{"\x1b", 0}, {"[A", 61, 41}}, 61,
                   {27, '[', 'A'}},
        DecodeCase{"esc_with_nothing_after_it_is_decided_by_the_quiet_time", {{"\x1b", 0, -500}},
                   40, {27}}),
    [](const ::testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

TEST(KeyDecoder, BytesAboveAsciiWithoutUtf8AreZero) {
  KeyDecoder decoder(/*utf8_input=*/false);
  decoder.add_bytes("\xc3\xa9z", 0);
  EXPECT_EQ(take_all(decoder, 0), (std::vector<int>{0, 0, 'z'}));
}

TEST(KeyDecoder, DecisionTimeIsTheEscapeWaitAfterTheLastByte) {
  KeyDecoder decoder;
  EXPECT_FALSE(decoder.decision_time().has_value());
  decoder.add_bytes("a", 100);
  EXPECT_FALSE(decoder.decision_time().has_value()) << "a whole key needs no wait";
  decoder.add_bytes("\x1b", 200);
  EXPECT_FALSE(decoder.decision_time().has_value()) << "the key in front is whole";
  EXPECT_EQ(decoder.take_key(200), 'a');
  EXPECT_EQ(decoder.decision_time(), 240);
  decoder.add_bytes("[1", 220);
  EXPECT_EQ(decoder.decision_time(), 260);
  EXPECT_FALSE(decoder.take_key(259).has_value());
  EXPECT_EQ(decoder.take_key(260), 0);
  EXPECT_TRUE(decoder.empty());
}

// The escape wait counts from the read, not from the last time the reader
// found nothing: an Esc read late must still get its wait for what follows.
TEST(KeyDecoder, TheEscapeWaitCountsFromTheRead) {
  KeyDecoder decoder;
  decoder.add_bytes("\x1b", /*arrived_after_ms=*/0, /*read_at_ms=*/500);
  EXPECT_EQ(decoder.decision_time(), 540);
  EXPECT_FALSE(decoder.take_key(539).has_value());
  decoder.add_bytes("[B", 520, 530);
  EXPECT_EQ(decoder.take_key(530), 0);
  EXPECT_TRUE(decoder.empty());
}

TEST(KeyDecoder, TakesOnlyALeadingCtrlC) {
  KeyDecoder decoder;
  EXPECT_FALSE(decoder.take_leading_ctrl_c());
  decoder.add_bytes("a\x03", 0);
  EXPECT_FALSE(decoder.take_leading_ctrl_c());
  EXPECT_EQ(decoder.bytes_waiting(), 2u) << "peeking takes nothing";
  EXPECT_EQ(decoder.take_key(0), 'a');
  EXPECT_TRUE(decoder.take_leading_ctrl_c());
  EXPECT_TRUE(decoder.empty());

  decoder.add_bytes("\x03\x03x", 0);
  EXPECT_TRUE(decoder.take_leading_ctrl_c());
  EXPECT_EQ(take_all(decoder, 0), (std::vector<int>{3, 'x'})) << "only one is taken";
}

TEST(KeyDecoder, CtrlCInsideASequenceIsNotTaken) {
  KeyDecoder decoder;
  decoder.add_bytes("\x1b\x03", 0);
  EXPECT_FALSE(decoder.take_leading_ctrl_c());
  EXPECT_EQ(take_all(decoder, 0), (std::vector<int>{0})) << "Alt+Ctrl-C is one key";
}

}  // namespace
}  // namespace claimpad
