#include "store/journal_bytes.h"

#include <algorithm>
#include <cstddef>

#include "core/crc32.h"
#include "store/billing_file.h"
#include "store/store_shape.h"

namespace claimpad {

namespace {

constexpr std::string_view first_mark = "CLMJRNL1";
constexpr std::string_view pieces_mark = "CLMJRNL2";
constexpr std::size_t mark_size = 8;
constexpr std::size_t header_size = mark_size + 4;
constexpr std::size_t part_header_size = 4 + 8 + 8 + 4;
constexpr std::size_t checksum_size = 4;
// The first format names the six parts the store had when it was made.
constexpr int first_format_parts = 6;
static_assert(part_count >= first_format_parts);
// Records are numbered up to 2^24, so no part is ever longer than that many;
// anything longer is no save's, and its sums could not even be made.
constexpr std::uint64_t most_records = 16777216;

constexpr std::size_t most_pieces(int record_length) {
  return static_cast<std::size_t>(record_length - 1) / sector_size + 2;
}

void put_le(std::string& out, std::uint64_t value, int size) {
  for (int i = 0; i < size; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Reads little-endian numbers and byte runs off the front of a text; every
// read past the end fails the reader for good.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : rest_(bytes) {}
  std::uint64_t number(int size) {
    if (!take(static_cast<std::size_t>(size))) return 0;
    std::uint64_t value = 0;
    for (int i = 0; i < size; ++i) {
      value |= static_cast<std::uint64_t>(static_cast<unsigned char>(taken_[i])) << (8 * i);
    }
    return value;
  }
  std::string_view bytes(std::size_t count) { return take(count) ? taken_ : std::string_view{}; }
  bool ok() const { return ok_; }
  bool at_end() const { return rest_.empty(); }

 private:
  bool take(std::size_t count) {
    if (!ok_ || rest_.size() < count) return ok_ = false;
    taken_ = rest_.substr(0, count);
    rest_.remove_prefix(count);
    return true;
  }
  std::string_view rest_, taken_;
  bool ok_ = true;
};

// The bytes a journal saves of a part: the record at `offset`, as far as
// the part's old length reached.
std::uint64_t saved_count(std::uint64_t length, std::uint64_t offset, int record_length) {
  if (offset >= length) return 0;
  return std::min(length - offset, static_cast<std::uint64_t>(record_length));
}

// Reads one part entry of either format; false when it is not one that a
// save of this layout writes (another record length, an offset inside a
// record or beyond any, a length no store reaches, other saved bytes).
bool read_entry(Reader& in, JournalFormat format, const PartFile& layout, SavedPart& part) {
  const auto record_length = static_cast<std::uint64_t>(layout.record_length);
  if (in.number(4) != record_length) return false;
  part.length = in.number(8);
  part.offset = in.number(8);
  const std::uint64_t count = in.number(4);
  if (!in.ok() || part.length > most_records * record_length ||
      part.offset % record_length != 0 || part.offset >= most_records * record_length ||
      count != saved_count(part.length, part.offset, layout.record_length)) {
    return false;
  }
  part.bytes = std::string(in.bytes(static_cast<std::size_t>(count)));
  if (format == JournalFormat::first) return in.ok();
  const std::uint64_t pieces = in.number(4);
  if (!in.ok() || pieces != record_pieces(part.offset, layout.record_length).size()) return false;
  part.new_pieces.resize(static_cast<std::size_t>(pieces));
  for (std::uint32_t& crc : part.new_pieces) crc = static_cast<std::uint32_t>(in.number(4));
  return in.ok();
}

std::string records_text(std::uint64_t count) {
  return std::to_string(count) + (count == 1 ? " record" : " records");
}

// Why saved parts that decode are not what one save of one store writes:
// every length a whole number of records, the same number in every part and
// no more than a store holds, and one record number for all parts, inside
// the store or the one an append adds. Empty when they are.
std::string description_fault(const SavedParts& parts) {
  const auto records_in = [](const SavedPart& part, int i) {
    return part.length / static_cast<std::uint64_t>(layout_of(i).record_length);
  };
  for (int i = 0; i < parts.count(); ++i) {
    if (parts[i].length % static_cast<std::uint64_t>(layout_of(i).record_length) != 0) {
      return std::string("it gives ") + layout_of(i).name + " a length of " +
             std::to_string(parts[i].length) + " bytes, no whole number of records";
    }
  }
  const std::uint64_t records = records_in(parts[0], 0);
  for (int i = 1; i < parts.count(); ++i) {
    // The save that makes the seventh part finds it empty.
    if (i == follow_up_index && parts[i].length == 0) continue;
    if (records_in(parts[i], i) != records) {
      return std::string("its lengths give different counts: ") + part_files[0].name + " " +
             records_text(records) + ", " + layout_of(i).name + " " +
             records_text(records_in(parts[i], i));
    }
  }
  if (beyond_store_limit(records)) {
    return "its lengths give " + records_text(records) + ", more than the " +
           std::to_string(max_billing_files) + " a store holds";
  }
  const std::uint64_t saved_record = parts[0].offset / part_files[0].record_length + 1;
  for (int i = 1; i < parts.count(); ++i) {
    const std::uint64_t other = parts[i].offset / layout_of(i).record_length + 1;
    if (other != saved_record) {
      return "it saves record " + std::to_string(saved_record) + " of " + part_files[0].name +
             " but record " + std::to_string(other) + " of " + layout_of(i).name;
    }
  }
  // An append adds the record after the last, and never to a full store.
  if (saved_record > records + 1 || beyond_store_limit(saved_record)) {
    return "it saves record " + std::to_string(saved_record) + " of a store of " +
           records_text(records);
  }
  return {};
}

}  // namespace

std::vector<RecordPiece> record_pieces(std::uint64_t offset, int record_length) {
  std::vector<RecordPiece> pieces;
  const std::uint64_t end = offset + static_cast<std::uint64_t>(record_length);
  for (std::uint64_t begin = offset; begin < end;) {
    const std::uint64_t sector_end = (begin / sector_size + 1) * sector_size;
    pieces.push_back({begin, std::min(end, sector_end)});
    begin = pieces.back().end;
  }
  return pieces;
}

std::vector<std::uint32_t> piece_checksums(std::uint64_t offset, std::string_view record) {
  std::vector<std::uint32_t> checksums;
  for (const RecordPiece& piece : record_pieces(offset, static_cast<int>(record.size()))) {
    checksums.push_back(crc32_of(record.substr(static_cast<std::size_t>(piece.begin - offset),
                                               static_cast<std::size_t>(piece.end - piece.begin))));
  }
  return checksums;
}

std::uint32_t journal_checksum(std::string_view bytes) { return crc32_of(bytes); }

std::size_t largest_journal() {
  std::size_t size = header_size + checksum_size;
  for (int i = 0; i < most_parts; ++i) {
    const PartFile& part = layout_of(i);
    size += part_header_size + static_cast<std::size_t>(part.record_length) + 4 +
            4 * most_pieces(part.record_length);
  }
  return size;
}

std::string encode_journal(const SavedParts& parts) {
  std::string out(pieces_mark);
  put_le(out, static_cast<std::uint64_t>(parts.count()), 4);
  for (int i = 0; i < parts.count(); ++i) {
    put_le(out, static_cast<std::uint64_t>(layout_of(i).record_length), 4);
    put_le(out, parts[i].length, 8);
    put_le(out, parts[i].offset, 8);
    put_le(out, parts[i].bytes.size(), 4);
    out += parts[i].bytes;
    put_le(out, parts[i].new_pieces.size(), 4);
    for (std::uint32_t crc : parts[i].new_pieces) put_le(out, crc, 4);
  }
  put_le(out, journal_checksum(out), 4);
  return out;
}

DecodedJournal decode_journal(std::string_view bytes) {
  DecodedJournal journal;
  if (bytes.size() < header_size + checksum_size || bytes.size() > largest_journal()) {
    return journal;
  }
  const std::string_view body = bytes.substr(0, bytes.size() - checksum_size);
  Reader checksum(bytes.substr(body.size()));
  if (checksum.number(4) != journal_checksum(body)) return journal;

  Reader in(body);
  const std::string_view mark = in.bytes(mark_size);
  if (mark == first_mark) {
    // The first format, by its own rules: any entry out of its shape makes
    // it a journal that is not whole. It names the first six parts only.
    journal.format = JournalFormat::first;
    if (in.number(4) != first_format_parts) return journal;
    for (int i = 0; i < part_count; ++i) {
      if (i >= first_format_parts) {
        journal.parts[i].named = false;
      } else if (!read_entry(in, JournalFormat::first, part_files[i], journal.parts[i])) {
        return journal;
      }
    }
    if (in.at_end()) journal.kind = DecodedJournal::Kind::whole;
    return journal;
  }
  if (mark != pieces_mark) return journal;

  // Sealed, so written whole by someone: what it says is refused, never
  // discarded, when it is not one save of this store.
  journal.kind = DecodedJournal::Kind::unusable;
  const std::uint64_t parts = in.number(4);
  if (parts != part_count && parts != most_parts) {
    journal.why = "it names " + std::to_string(parts) + " parts, not the store's " +
                  std::to_string(part_count) + " or " + std::to_string(most_parts);
    return journal;
  }
  journal.parts[follow_up_index].named = parts == most_parts;
  for (int i = 0; i < static_cast<int>(parts); ++i) {
    if (!read_entry(in, JournalFormat::pieces, layout_of(i), journal.parts[i])) {
      journal.why = std::string("its entry for ") + layout_of(i).name + " is not one a save writes";
      return journal;
    }
  }
  if (!in.at_end()) {
    journal.why = "it holds bytes after its last entry";
    return journal;
  }
  journal.why = description_fault(journal.parts);
  if (journal.why.empty()) journal.kind = DecodedJournal::Kind::whole;
  return journal;
}

}  // namespace claimpad
