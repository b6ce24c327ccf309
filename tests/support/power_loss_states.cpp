/*
 * Works out which disk contents a power loss may leave after a given number of logged operations.
 * Replay plays the log on a tree of folders and inodes that keeps what is durable apart from what
 * the program sees. crash_states then combines, for each folder, how many unsynced name changes
 * lasted with, for each file, one of the contents that contents_left allows. Few combinations are
 * all built, while many are sampled with a seeded generator. The image functions read, write,
 * compare and fingerprint such states.
 */
#include "support/power_loss_states.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <set>
#include <stdexcept>

#include "support/temporary_folder.h"

namespace claimpad::testing {

namespace fs = std::filesystem;

namespace {

// The slash test keeps similar names apart: "A/x" is below "A", but "AB/x" is not. A folder is not
// below itself, and an empty folder name has every path below it.
bool below(const std::string& path, const std::string& folder) {
  return folder.empty() ||
         (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
          path[folder.size()] == '/');
}

// A file's bytes as the disk holds them (`synced`) and as the program last
// wrote them (`current`).
struct Inode {
  std::string synced;
  std::string current;
};

// A file (an index into the inodes) or a folder (an index into the folders).
struct Node {
  bool folder = false;
  // An index rather than a pointer, since the vectors grow during the replay and may move their
  // elements.
  std::size_t index = 0;
};

// One step in the history of a folder's names. `to` is filled only for a rename within the folder,
// and `node` stays at its default for a removal.
struct NameChange {
  DiskOperation::Kind kind;
  std::string name{};
  std::string to{};
  Node node{};
};

// The names of one folder: as the disk held them before the log, as the
// program saw them, and the changes in between, the first `synced` of them
// made durable by a sync of the folder.
struct Folder {
  std::map<std::string, Node> durable;
  std::map<std::string, Node> current;
  std::vector<NameChange> changes;
  // Changes last in order: a crash keeps at least this many and perhaps more, but never a later
  // change without the earlier ones.
  std::size_t synced = 0;
};

// Empty pieces are dropped, so "A//B/" gives "A" and "B", and an empty path gives nothing.
std::vector<std::string> components(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t slash = path.find('/', start);
    const std::size_t end = slash == std::string::npos ? path.size() : slash;
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// The log played up to the crash on a tree of nodes (folder 0 is the one
// watched), so a folder renamed takes what it holds along.
struct Replay {
  std::vector<Inode> inodes;
  // An int does not convert to a Folder, so this picks the size constructor and makes one empty
  // folder, the watched one at index 0.
  std::vector<Folder> folders{1};

  Replay(const DiskImage& before, const DiskLog& log, std::size_t crash_point) {
    // The map holds a folder before what it holds.
    for (const auto& [path, bytes] : before.entries) {
      const auto [folder, name] = place_of(path);
      const Node node = bytes ? new_file(*bytes) : new_folder();
      // What was there before the log counts as durable and is not recorded as a change, so no
      // crash state can lose it unless the log removes or replaces it.
      folders[folder].durable[name] = node;
      folders[folder].current[name] = node;
    }
    for (std::size_t i = 0; i < crash_point && i < log.size(); ++i) play(log[i]);
  }

  // Both copies start out equal. A file made by the log therefore has empty synced bytes, and a
  // crash that keeps its name but none of its data leaves it empty.
  Node new_file(const std::string& bytes) {
    inodes.push_back({bytes, bytes});
    return {false, inodes.size() - 1};
  }
  Node new_folder() {
    folders.emplace_back();
    return {true, folders.size() - 1};
  }

  // The folder a path lies in, as the program sees the names now, and its
  // last name.
  std::pair<std::size_t, std::string> place_of(const std::string& path) const {
    const std::vector<std::string> parts = components(path);
    if (parts.empty()) throw std::logic_error("the log names the watched folder as a file");
    std::size_t folder = 0;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
      const auto found = folders[folder].current.find(parts[i]);
      if (found == folders[folder].current.end() || !found->second.folder) {
        throw std::logic_error("the log names " + path + ", which lies in no folder");
      }
      folder = found->second.index;
    }
    return {folder, parts.back()};
  }
  Node node_at(const std::string& path) const {
    // The empty path stands for the watched folder itself, which place_of refuses because it has
    // no last name.
    if (path.empty()) return {true, 0};
    const auto [folder, name] = place_of(path);
    const auto found = folders[folder].current.find(name);
    if (found == folders[folder].current.end()) {
      throw std::logic_error("the log names " + path + ", which is not there");
    }
    return found->second;
  }
  // The reference holds only until the next new_file, which may move the inodes.
  Inode& file(const std::string& path) {
    const Node node = node_at(path);
    if (node.folder) throw std::logic_error("the log writes " + path + ", which is a folder");
    return inodes[node.index];
  }

  // Operations act on the current names and bytes at once, and name changes are also recorded in
  // order. Only the two sync operations move the durable side forward.
  void play(const DiskOperation& op) {
    switch (op.kind) {
      case DiskOperation::make_file:
      case DiskOperation::make_folder: {
        const auto [folder, name] = place_of(op.path);
        const Node node = op.kind == DiskOperation::make_folder ? new_folder() : new_file({});
        folders[folder].current[name] = node;
        folders[folder].changes.push_back({.kind = op.kind, .name = name, .node = node});
        break;
      }
      case DiskOperation::write: {
        std::string& bytes = file(op.path).current;
        const std::size_t end = static_cast<std::size_t>(op.offset) + op.bytes.size();
        // A write beyond the end leaves NULs in the gap: 3 bytes written at offset 6 of a 4-byte
        // file make it 9 long, with bytes 4 and 5 NUL.
        if (bytes.size() < end) bytes.resize(end, '\0');
        bytes.replace(static_cast<std::size_t>(op.offset), op.bytes.size(), op.bytes);
        break;
      }
      case DiskOperation::truncate:
        // For a truncate, `offset` carries the new length. The cut bytes stay in `synced` until
        // the file is synced, so a crash can bring them back.
        file(op.path).current.resize(static_cast<std::size_t>(op.offset), '\0');
        break;
      case DiskOperation::sync_file: {
        Inode& inode = file(op.path);
        // Only the bytes become durable here; a new file's name still depends on a sync of its
        // folder.
        inode.synced = inode.current;
        break;
      }
      case DiskOperation::sync_folder: {
        const Node node = node_at(op.path);
        if (!node.folder) throw std::logic_error("the log syncs " + op.path + " as a folder");
        folders[node.index].synced = folders[node.index].changes.size();
        break;
      }
      case DiskOperation::remove: {
        const auto [folder, name] = place_of(op.path);
        // Called only for its exception when the name is not there, as erase would pass over that
        // silently.
        node_at(op.path);
        // Only the name goes. The inode stays in its vector, so that states where the removal did
        // not last can still show the file, and the other indices stay valid.
        folders[folder].current.erase(name);
        folders[folder].changes.push_back({.kind = op.kind, .name = name});
        break;
      }
      case DiskOperation::rename: {
        const auto [folder, name] = place_of(op.path);
        const auto [to_folder, to_name] = place_of(op.to);
        // Looked up before the old name is erased, since node_at searches the current names.
        const Node node = node_at(op.path);
        folders[folder].current.erase(name);
        folders[to_folder].current[to_name] = node;
        if (folder == to_folder) {
          // One record for both names, so a crash keeps either the old name or the new one.
          folders[folder].changes.push_back(
              {.kind = op.kind, .name = name, .to = to_name, .node = node});
        } else {
          // Between two folders: the name taken out of one and put into the
          // other, each lasting with its own folder's sync.
          folders[folder].changes.push_back({.kind = DiskOperation::remove, .name = name});
          // With two separate records, a crash may leave the node under both names or under
          // neither.
          folders[to_folder].changes.push_back(
              {.kind = node.folder ? DiskOperation::make_folder : DiskOperation::make_file,
               .name = to_name,
               .node = node});
        }
        break;
      }
    }
  }

  // The names of a folder when it keeps the first `kept` of its changes.
  std::map<std::string, Node> names_of(std::size_t folder, std::size_t kept) const {
    // Works on a copy of the durable names and repeats the first `kept` changes. After making T
    // and renaming it to P, keeping 0 changes shows neither name, 1 shows T and 2 shows P. `kept`
    // must not exceed the number of changes.
    std::map<std::string, Node> names = folders[folder].durable;
    const std::vector<NameChange>& changes = folders[folder].changes;
    for (std::size_t i = 0; i < kept; ++i) {
      const NameChange& change = changes[i];
      if (change.kind == DiskOperation::remove) {
        names.erase(change.name);
      } else if (change.kind == DiskOperation::rename) {
        names.erase(change.name);
        names[change.to] = change.node;
      } else {
        names[change.name] = change.node;
      }
    }
    return names;
  }

  // The image of the tree: each folder keeps the first `kept[folder]` of
  // its changes, each file has the content `content(file)`.
  template <typename Content>
  void add_image(DiskImage& image, std::size_t folder, const std::string& prefix,
                 const std::vector<std::size_t>& kept, const Content& content) const {
    // Only names that lasted are followed, so a folder whose own name was lost takes its contents
    // out of the image, even files that were synced.
    for (const auto& [name, node] : names_of(folder, kept[folder])) {
      const std::string path = prefix.empty() ? name : prefix + "/" + name;
      if (node.folder) {
        image.entries[path] = std::nullopt;
        add_image(image, node.index, path, kept, content);
      } else {
        image.entries[path] = content(node.index);
      }
    }
  }
};

// The bytes `length` long: `bytes` as far as it reaches, then `rest` (the
// bytes beyond, where a cut of the file never reached the disk), then NULs.
std::string at_length(const std::string& bytes, const std::string& rest, std::size_t length) {
  // With bytes "abc" and rest "abcdef", length 5 gives "abcde" and length 8 gives "abcdef" and two
  // NULs.
  std::string out = bytes.substr(0, std::min(bytes.size(), length));
  if (out.size() < length && rest.size() > out.size()) {
    out += rest.substr(out.size(), std::min(rest.size(), length) - out.size());
  }
  out.resize(length, '\0');
  return out;
}

// The contents a power loss may leave of a file: its synced bytes first,
// its last written ones last.
std::vector<std::string> contents_left(const Inode& inode, const StateBounds& bounds,
                                       std::mt19937& random, bool& sampled) {
  // A single content tells crash_states that this file offers no choice.
  if (inode.synced == inode.current) return {inode.current};
  std::vector<std::string> out;
  std::set<std::string> seen;
  const auto add = [&](std::string bytes) {
    if (seen.insert(bytes).second) out.push_back(std::move(bytes));
  };
  add(inode.synced);
  // The old and the new length are each combined with the sectors that arrived, as the length may
  // last without the data or the data without the length. The set merges the two when they are
  // equal.
  std::set<std::size_t> lengths = {inode.synced.size(), inode.current.size()};
  for (const std::size_t length : lengths) {
    // Unwritten bytes past the old end read as NULs; the old bytes past a cut
    // that did not last are still there.
    const std::string old_bytes = at_length(inode.synced, {}, length);
    const std::string new_bytes = at_length(inode.current, inode.synced, length);
    std::vector<std::size_t> differing;
    for (std::size_t start = 0; start < length; start += sector_size) {
      const std::size_t count = std::min(sector_size, length - start);
      // Sectors that are the same on both sides are left out, as taking or not taking them would
      // give the same bytes.
      if (old_bytes.compare(start, count, new_bytes, start, count) != 0) {
        differing.push_back(start);
      }
    }
    const auto with_sectors = [&](const std::vector<bool>& taken) {
      std::string bytes = old_bytes;
      for (std::size_t i = 0; i < differing.size(); ++i) {
        // At a short last sector both strings end together, so the count is cut to what is left
        // and the length stays the same.
        if (taken[i])
          bytes.replace(differing[i], sector_size, new_bytes, differing[i], sector_size);
      }
      add(bytes.substr(0, length));
    };
    const std::size_t n = differing.size();
    if (n <= bounds.exhaustive_sectors) {
      // Bit i of the mask takes the new bytes of differing sector i, so 3 such sectors give 8
      // mixtures, from all old to all new.
      for (std::uint64_t mask = 0; mask < (std::uint64_t{1} << n); ++mask) {
        std::vector<bool> taken(n);
        for (std::size_t i = 0; i < n; ++i) taken[i] = (mask >> i) & 1;
        with_sectors(taken);
      }
    } else {
      sampled = true;
      // Too many mixtures to build them all: first the sectors arriving in file order, from none
      // to all, then 32 random mixtures.
      for (std::size_t lead = 0; lead <= n; ++lead) {
        std::vector<bool> taken(n, false);
        std::fill(taken.begin(), taken.begin() + static_cast<std::ptrdiff_t>(lead), true);
        with_sectors(taken);
      }
      for (int sample = 0; sample < 32; ++sample) {
        std::vector<bool> taken(n);
        for (std::size_t i = 0; i < n; ++i) taken[i] = random() & 1;
        with_sectors(taken);
      }
    }
  }
  // The last written bytes last, whatever order the lengths came in.
  const auto last = std::find(out.begin(), out.end(), inode.current);
  // crash_states takes index 0 as everything lost and the last index as everything kept, so this
  // order must hold. The rotation moves just this one content and leaves the others in sequence.
  if (last != out.end()) std::rotate(last, last + 1, out.end());
  return out;
}

std::string serialized(const DiskImage& image) {
  std::string out;
  for (const auto& [path, bytes] : image.entries) {
    out += path;
    out += '\0';
    // The kind and the length come before the bytes, so an empty file ("f0:") differs from a
    // folder ("d"), and file contents cannot be mistaken for the next entry.
    out += bytes ? "f" + std::to_string(bytes->size()) + ":" + *bytes : "d";
    out += '\0';
  }
  return out;
}

}  // namespace

// Equal images give equal pairs because the map is always walked in path order.
Fingerprint fingerprint(const DiskImage& image) {
  const std::string bytes = serialized(image);
  // FNV-1a beside the library's own hash: two unrelated 64-bit hashes.
  std::uint64_t fnv = 14695981039346656037ull;
  for (const char c : bytes) fnv = (fnv ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return {std::hash<std::string>{}(bytes), fnv};
}

DiskImage DiskImage::without(const std::string& folder) const {
  DiskImage out;
  for (const auto& entry : entries) {
    if (entry.first != folder && !below(entry.first, folder)) out.entries.insert(entry);
  }
  return out;
}

DiskImage DiskImage::inside(const std::string& folder) const {
  DiskImage out;
  for (const auto& [path, bytes] : entries) {
    if (below(path, folder)) out.entries[path.substr(folder.size() + 1)] = bytes;
  }
  return out;
}

DiskImage read_image(const fs::path& root) {
  DiskImage image;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    const std::string path = entry.path().lexically_relative(root).string();
    if (entry.is_directory()) {
      image.entries[path] = std::nullopt;
    } else {
      image.entries[path] = read_file_bytes(entry.path());
    }
  }
  return image;
}

void write_image(const DiskImage& image, const fs::path& root) {
  // Clears what the root holds but keeps the root itself, which must already exist.
  for (const fs::directory_entry& entry : fs::directory_iterator(root)) fs::remove_all(entry);
  // The map holds a folder before what it holds.
  for (const auto& [path, bytes] : image.entries) {
    const fs::path at = root / path;
    // Modes are set explicitly in both branches, so they do not depend on the process's umask.
    if (bytes) {
      write_file_bytes(at, *bytes);
      ::chmod(at.c_str(), 0600);
    } else {
      fs::create_directory(at);
      ::chmod(at.c_str(), 0700);
    }
  }
}

// Tells the first difference only, going through the expected entries before looking for extra
// ones. An empty string means that the images are equal.
std::string difference(const DiskImage& found, const DiskImage& expected) {
  for (const auto& [path, bytes] : expected.entries) {
    const auto there = found.entries.find(path);
    if (there == found.entries.end()) return path + " is missing";
    if (there->second.has_value() != bytes.has_value()) return path + " is of another kind";
    if (bytes && *there->second != *bytes) {
      const auto& had = *there->second;
      // Comparing "abcd" with an expected "abXd" stops at byte 2. When one is the beginning of the
      // other, it stops at the shorter length.
      std::size_t at = 0;
      while (at < had.size() && at < bytes->size() && had[at] == (*bytes)[at]) ++at;
      return path + " differs from byte " + std::to_string(at) + " (" + std::to_string(had.size()) +
             " bytes, not " + std::to_string(bytes->size()) + ")";
    }
  }
  for (const auto& entry : found.entries) {
    if (!expected.entries.count(entry.first)) return entry.first + " should not be there";
  }
  return {};
}

CrashStates crash_states(const DiskImage& before, const DiskLog& log, std::size_t crash_point,
                         const StateBounds& bounds) {
  const Replay replay(before, log, crash_point);
  // Seeding from the crash point makes the samples for a point the same on each run, so a failing
  // state can be met again.
  std::mt19937 random(static_cast<std::uint32_t>(crash_point) * 7919u + 17u);

  // One choice per folder with unsynced name changes (how many of them
  // last), one per file whose bytes are not all synced (what is left).
  std::vector<std::size_t> pending_folders;
  // Holds the number of options of each choice, folders first and then files; take reads a choice
  // in that same order.
  std::vector<std::size_t> sizes;
  for (std::size_t folder = 0; folder < replay.folders.size(); ++folder) {
    const Folder& names = replay.folders[folder];
    if (names.changes.size() == names.synced) continue;
    pending_folders.push_back(folder);
    // With 5 changes of which 2 are synced, a crash may keep 2, 3, 4 or 5, which makes 4 options.
    sizes.push_back(names.changes.size() - names.synced + 1);
  }
  CrashStates states;
  std::vector<std::vector<std::string>> contents;
  std::vector<std::size_t> pending_files;
  for (std::size_t file = 0; file < replay.inodes.size(); ++file) {
    // Stored for files without a choice too, so that `contents` can be indexed by inode.
    contents.push_back(contents_left(replay.inodes[file], bounds, random, states.sampled));
    if (contents.back().size() > 1) {
      pending_files.push_back(file);
      sizes.push_back(contents.back().size());
    }
  }

  std::set<std::string> seen;
  const auto take = [&](const std::vector<std::size_t>& choice) {
    std::vector<std::size_t> kept(replay.folders.size());
    for (std::size_t folder = 0; folder < kept.size(); ++folder) {
      // Synced changes are the least a folder keeps; the choice made for a pending folder is added
      // on top.
      kept[folder] = replay.folders[folder].synced;
    }
    for (std::size_t f = 0; f < pending_folders.size(); ++f) kept[pending_folders[f]] += choice[f];
    std::vector<std::size_t> picked(replay.inodes.size(), 0);
    for (std::size_t c = 0; c < pending_files.size(); ++c) {
      picked[pending_files[c]] = choice[pending_folders.size() + c];
    }
    DiskImage image;
    replay.add_image(image, 0, {}, kept,
                     [&](std::size_t file) { return contents[file][picked[file]]; });
    // Different choices can give the same image, for instance when the name of a changed file is
    // lost, so only new images are kept.
    if (seen.insert(serialized(image)).second) states.images.push_back(std::move(image));
  };

  std::uint64_t combinations = 1;
  for (const std::size_t size : sizes) {
    // Capping the product at one above the limit keeps it from overflowing and still shows that
    // there are too many. With a limit of 1000 and sizes 40, 40 and 40 it runs 40, 1001, 1001.
    combinations = std::min<std::uint64_t>(combinations * size, bounds.combinations + 1);
  }
  if (combinations <= bounds.combinations) {
    std::vector<std::size_t> choice(sizes.size(), 0);
    for (std::uint64_t i = 0; i < combinations; ++i) {
      take(choice);
      // Counts like an odometer with the first digit fastest: a digit that reaches its size
      // returns to 0 and carries on to the next. Sizes 2 and 3 give 00, 10, 01, 11, 02, 12.
      for (std::size_t d = 0; d < choice.size() && ++choice[d] == sizes[d]; ++d) choice[d] = 0;
    }
    return states;
  }
  states.sampled = true;
  std::set<std::vector<std::size_t>> tried;
  const auto try_choice = [&](const std::vector<std::size_t>& choice) {
    if (tried.insert(choice).second) take(choice);
  };
  std::vector<std::size_t> all_lost(sizes.size(), 0), all_kept(sizes.size());
  for (std::size_t d = 0; d < sizes.size(); ++d) all_kept[d] = sizes[d] - 1;
  try_choice(all_lost);
  try_choice(all_kept);
  // Sets one choice at a time to each of its options against both extremes, so that one thing lost
  // or kept alone is tried before any random mixture. This pass runs to its end even beyond the
  // limit on combinations.
  for (std::size_t d = 0; d < sizes.size(); ++d) {
    for (std::size_t a = 0; a < sizes[d]; ++a) {
      for (const auto* base : {&all_lost, &all_kept}) {
        std::vector<std::size_t> choice = *base;
        choice[d] = a;
        try_choice(choice);
      }
    }
  }
  // A repeated draw adds nothing to `tried`, so the cap on attempts ends the loop when new choices
  // become rare.
  for (std::size_t attempt = 0;
       tried.size() < bounds.combinations && attempt < 4 * bounds.combinations; ++attempt) {
    std::vector<std::size_t> choice(sizes.size());
    for (std::size_t d = 0; d < sizes.size(); ++d) choice[d] = random() % sizes[d];
    try_choice(choice);
  }
  return states;
}

// Plays the whole log and takes all changes and the current bytes, synced or not, which gives the
// files as the program last saw them.
DiskImage everything_kept(const DiskImage& before, const DiskLog& log) {
  const Replay replay(before, log, log.size());
  std::vector<std::size_t> kept(replay.folders.size());
  for (std::size_t folder = 0; folder < kept.size(); ++folder) {
    kept[folder] = replay.folders[folder].changes.size();
  }
  DiskImage image;
  replay.add_image(image, 0, {}, kept,
                   [&](std::size_t file) { return replay.inodes[file].current; });
  return image;
}

}  // namespace claimpad::testing
