/*
 * Turns the byte lengths of the parts into whole records and spare bytes, judges whether the parts
 * agree, and words the refusal when they do not. shape_of does the arithmetic; the six main parts
 * then vote on the usual count, and odd_part finds the first part out of line with it. The seventh
 * part has no vote and is only measured against the result. No file is touched here: callers bring
 * the lengths and close their own handles.
 */
#include "store/store_shape.h"

#include "core/failure.h"
#include "store/billing_file.h"

#include <algorithm>

namespace claimpad {

namespace {

// A missing part has length 0 and so no spare bytes either; without the first test it would pass
// as whole with 0 records.
bool whole(const PartShape& part) { return !part.missing && part.spare == 0; }

std::string records_text(std::uint64_t records) {
  return std::to_string(records) + (records == 1 ? " record" : " records");
}

// The count that most parts hold whole, the lower part breaking a tie; the
// first part's count when no part is whole.
std::uint64_t usual_records(const StoreShape& shape) {
  std::optional<std::uint64_t> best;
  int best_votes = 0;
  for (const PartShape& candidate : shape.parts) {
    if (!whole(candidate)) continue;
    const auto votes = static_cast<int>(std::count_if(
        shape.parts.begin(), shape.parts.end(),
        [&](const PartShape& p) { return whole(p) && p.records == candidate.records; }));
    // Strictly more votes are needed, so the earlier part wins a tie: with counts 5, 5, 5, 4, 4, 4
    // both get three votes and 5 stays.
    if (votes > best_votes) {
      best = candidate.records;
      best_votes = votes;
    }
  }
  return best.value_or(shape.parts[0].records);
}

}  // namespace

bool beyond_store_limit(std::uint64_t records) {
  return records > static_cast<std::uint64_t>(max_billing_files);
}

void check_store_limit(std::uint64_t records) {
  if (beyond_store_limit(records)) raise_error(34, ErrorSite::count_billing_files);
}

bool StoreShape::agrees() const { return odd_part() < 0; }

bool StoreShape::all_missing() const {
  return std::all_of(parts.begin(), parts.end(), [](const PartShape& p) { return p.missing; });
}

// A missing part counts as 0 records and brings the result to 0. The seventh part is left out, so
// a short one does not lower it.
std::uint64_t StoreShape::common_records() const {
  std::uint64_t common = parts[0].records;
  for (const PartShape& part : parts) common = std::min(common, part.records);
  return common;
}

std::uint64_t StoreShape::kept_records() const {
  return std::min<std::uint64_t>(common_records(), max_billing_files);
}

int StoreShape::odd_part() const {
  const std::uint64_t usual = usual_records(*this);
  // When all six are missing, part 0 is already odd: an empty store does not agree, and has to be
  // told apart with all_missing.
  for (int i = 0; i < part_count; ++i) {
    if (!whole(parts[i]) || parts[i].records != usual) return i;
  }
  if (has_follow_up() && (!whole(follow_up) || follow_up.records != usual)) return follow_up_index;
  return -1;
}

namespace {

PartShape part_shape(std::optional<std::uint64_t> length, int i) {
  PartShape part;
  part.missing = !length.has_value();
  part.length = length.value_or(0);
  const auto record_length = static_cast<std::uint64_t>(layout_of(i).record_length);
  // With records of 100 bytes, a length of 250 gives 2 records and 50 spare bytes.
  part.records = part.length / record_length;
  part.spare = part.length % record_length;
  return part;
}

}  // namespace

StoreShape shape_of(const std::array<std::optional<std::uint64_t>, part_count>& lengths,
                    std::optional<std::uint64_t> follow_up_length) {
  StoreShape shape;
  for (int i = 0; i < part_count; ++i) shape.parts[i] = part_shape(lengths[i], i);
  shape.follow_up = part_shape(follow_up_length, follow_up_index);
  return shape;
}

std::string describe_part(const StoreShape& shape, int part) {
  const PartShape& p = shape.part(part);
  if (p.missing) return "missing";
  std::string text = records_text(p.records);
  if (p.spare != 0) {
    text += " of " + std::to_string(layout_of(part).record_length) + " and " +
            std::to_string(p.spare) + (p.spare == 1 ? " byte more" : " bytes more");
  }
  return text;
}

std::string describe_disagreement(const StoreShape& shape, const std::string& folder) {
  const int odd = shape.odd_part();
  if (odd < 0) return {};
  const PartShape& part = shape.part(odd);
  std::string text = folder + layout_of(odd).name;
  text += part.missing ? " is missing"
                       : " is " + std::to_string(part.length) + " bytes (" +
                             describe_part(shape, odd) + ")";
  // What it is out of line with: the other parts when they agree among
  // themselves, or else one part that holds the usual count whole.
  const std::uint64_t usual = usual_records(shape);
  int others_usual = 0;
  int first_usual = -1;
  for (int i = 0; i < part_count; ++i) {
    if (i == odd || !whole(shape.parts[i]) || shape.parts[i].records != usual) continue;
    ++others_usual;
    if (first_usual < 0) first_usual = i;
  }
  // An odd part among the six leaves five others to match; when the seventh is the odd one, all
  // six must.
  if (others_usual == part_count - (odd < part_count ? 1 : 0)) {
    text += " while the other parts hold " + records_text(usual);
  } else if (first_usual >= 0) {
    text += std::string(" while ") + part_files[first_usual].name + " holds " +
            records_text(usual);
  }
  return text;
}

namespace {

// The drive's folder as a failure line names it ("C/").
std::string folder_shown(const std::string& part_path) {
  // The slash is kept because the part's name is put straight after it; a path without one gives
  // the bare name.
  const auto slash = part_path.find_last_of('/');
  return slash == std::string::npos ? "" : part_path.substr(0, slash + 1);
}

}  // namespace

std::string disagreement_notice(const StoreShape& shape, const std::string& part_path,
                                std::string_view drive_prefix) {
  const char drive = drive_prefix.empty() ? '?' : drive_prefix[0];
  return "the parts disagree: " + describe_disagreement(shape, folder_shown(part_path)) +
         "; claimpad --check " + drive + " tells more";
}

std::string unfinished_save_notice(const std::string& journal_path) {
  return journal_path + " holds a save that did not finish; claimpad rolls it back at its"
                        " next start";
}

// Does not return, so handles must be closed first, as StoreReader::open does.
void refuse_store(std::string why) {
  RunTimeError error{21, ErrorSite::open_random};
  error.notice = "store refused: " + std::move(why);
  throw error;
}

}  // namespace claimpad
