#include "support/power_loss_states.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <stdexcept>

#include "support/temporary_folder.h"

namespace claimpad::testing {

namespace fs = std::filesystem;

namespace {

constexpr int folder_node = -1;

std::string parent_of_entry(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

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

struct NameChange {
  DiskOperation::Kind kind;
  std::string path{};
  std::string to{};
  int node = folder_node;
};

struct FolderChanges {
  std::vector<NameChange> changes;
  std::size_t synced = 0;  // the first changes, made durable by a sync
};

// The log played up to the crash: every file's bytes, and the name changes
// of each folder with how many of them were synced.
struct Replay {
  std::vector<Inode> inodes;
  std::map<std::string, int> durable;  // the names of the disk before the log
  std::map<std::string, int> current;  // the names as the program saw them
  std::map<std::string, FolderChanges> folders;

  Replay(const DiskImage& before, const DiskLog& log, std::size_t crash_point) {
    for (const auto& [path, bytes] : before.entries) {
      if (bytes) {
        durable[path] = static_cast<int>(inodes.size());
        inodes.push_back({*bytes, *bytes});
      } else {
        durable[path] = folder_node;
      }
    }
    current = durable;
    for (std::size_t i = 0; i < crash_point && i < log.size(); ++i) play(log[i]);
  }

  Inode& file(const std::string& path) {
    const auto found = current.find(path);
    if (found == current.end() || found->second == folder_node) {
      throw std::logic_error("the log changes " + path + ", which is no file");
    }
    return inodes[static_cast<std::size_t>(found->second)];
  }

  void play(const DiskOperation& op) {
    switch (op.kind) {
      case DiskOperation::make_file:
      case DiskOperation::make_folder: {
        const int node =
            op.kind == DiskOperation::make_folder ? folder_node : static_cast<int>(inodes.size());
        if (node != folder_node) inodes.push_back({});
        current[op.path] = node;
        folders[parent_of_entry(op.path)].changes.push_back({op.kind, op.path, {}, node});
        break;
      }
      case DiskOperation::write: {
        std::string& bytes = file(op.path).current;
        const std::size_t end = static_cast<std::size_t>(op.offset) + op.bytes.size();
        if (bytes.size() < end) bytes.resize(end, '\0');
        bytes.replace(static_cast<std::size_t>(op.offset), op.bytes.size(), op.bytes);
        break;
      }
      case DiskOperation::truncate:
        file(op.path).current.resize(static_cast<std::size_t>(op.offset), '\0');
        break;
      case DiskOperation::sync_file: {
        Inode& inode = file(op.path);
        inode.synced = inode.current;
        break;
      }
      case DiskOperation::sync_folder: {
        FolderChanges& folder = folders[op.path];
        folder.synced = folder.changes.size();
        break;
      }
      case DiskOperation::remove:
        current.erase(op.path);
        folders[parent_of_entry(op.path)].changes.push_back({.kind = op.kind, .path = op.path});
        break;
      case DiskOperation::rename: {
        if (parent_of_entry(op.path) != parent_of_entry(op.to)) {
          throw std::logic_error("a rename from one folder to another is not modelled");
        }
        const auto found = current.find(op.path);
        if (found == current.end()) throw std::logic_error("renamed " + op.path + " is missing");
        const int node = found->second;
        current.erase(found);
        current[op.to] = node;
        folders[parent_of_entry(op.path)].changes.push_back({op.kind, op.path, op.to, node});
        break;
      }
    }
  }

  // The names that last when each folder keeps the first `kept[folder]` of
  // its changes; a name whose folder did not last goes with it.
  std::map<std::string, int> names(const std::map<std::string, std::size_t>& kept) const {
    std::map<std::string, int> names = durable;
    for (const auto& [folder, count] : kept) {
      const std::vector<NameChange>& changes = folders.at(folder).changes;
      for (std::size_t i = 0; i < count; ++i) {
        const NameChange& change = changes[i];
        if (change.kind == DiskOperation::remove) {
          names.erase(change.path);
        } else if (change.kind == DiskOperation::rename) {
          names.erase(change.path);
          names[change.to] = change.node;
        } else {
          names[change.path] = change.node;
        }
      }
    }
    // Shorter paths first, so a folder is settled before what it holds.
    std::vector<std::string> paths;
    for (const auto& entry : names) paths.push_back(entry.first);
    std::stable_sort(paths.begin(), paths.end(), [](const std::string& a, const std::string& b) {
      return a.size() < b.size();
    });
    for (const std::string& path : paths) {
      const std::string parent = parent_of_entry(path);
      if (parent.empty()) continue;
      const auto folder = names.find(parent);
      if (folder == names.end() || folder->second != folder_node) names.erase(path);
    }
    return names;
  }
};

// The bytes `length` long: `bytes` as far as it reaches, then `rest` (the
// bytes beyond, where a cut of the file never reached the disk), then NULs.
std::string at_length(const std::string& bytes, const std::string& rest, std::size_t length) {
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
                                       std::mt19937& random) {
  if (inode.synced == inode.current) return {inode.current};
  std::vector<std::string> out;
  std::set<std::string> seen;
  const auto add = [&](std::string bytes) {
    if (seen.insert(bytes).second) out.push_back(std::move(bytes));
  };
  add(inode.synced);
  std::set<std::size_t> lengths = {inode.synced.size(), inode.current.size()};
  for (const std::size_t length : lengths) {
    // Unwritten bytes past the old end read as NULs; the old bytes past a cut
    // that did not last are still there.
    const std::string old_bytes = at_length(inode.synced, {}, length);
    const std::string new_bytes = at_length(inode.current, inode.synced, length);
    std::vector<std::size_t> differing;
    for (std::size_t start = 0; start < length; start += sector_size) {
      const std::size_t count = std::min(sector_size, length - start);
      if (old_bytes.compare(start, count, new_bytes, start, count) != 0) {
        differing.push_back(start);
      }
    }
    const auto with_sectors = [&](const std::vector<bool>& taken) {
      std::string bytes = old_bytes;
      for (std::size_t i = 0; i < differing.size(); ++i) {
        if (taken[i])
          bytes.replace(differing[i], sector_size, new_bytes, differing[i], sector_size);
      }
      add(bytes.substr(0, length));
    };
    const std::size_t n = differing.size();
    if (n <= bounds.exhaustive_sectors) {
      for (std::uint64_t mask = 0; mask < (std::uint64_t{1} << n); ++mask) {
        std::vector<bool> taken(n);
        for (std::size_t i = 0; i < n; ++i) taken[i] = (mask >> i) & 1;
        with_sectors(taken);
      }
    } else {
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
  if (last != out.end()) std::rotate(last, last + 1, out.end());
  return out;
}

std::string serialized(const DiskImage& image) {
  std::string out;
  for (const auto& [path, bytes] : image.entries) {
    out += path;
    out += '\0';
    out += bytes ? "f" + std::to_string(bytes->size()) + ":" + *bytes : "d";
    out += '\0';
  }
  return out;
}

}  // namespace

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
  for (const fs::directory_entry& entry : fs::directory_iterator(root)) fs::remove_all(entry);
  // The map holds a folder before what it holds.
  for (const auto& [path, bytes] : image.entries) {
    const fs::path at = root / path;
    if (bytes) {
      write_file_bytes(at, *bytes);
      ::chmod(at.c_str(), 0600);
    } else {
      fs::create_directory(at);
      ::chmod(at.c_str(), 0700);
    }
  }
}

std::string difference(const DiskImage& found, const DiskImage& expected) {
  for (const auto& [path, bytes] : expected.entries) {
    const auto there = found.entries.find(path);
    if (there == found.entries.end()) return path + " is missing";
    if (there->second.has_value() != bytes.has_value()) return path + " is of another kind";
    if (bytes && *there->second != *bytes) {
      const auto& had = *there->second;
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
  std::mt19937 random(static_cast<std::uint32_t>(crash_point) * 7919u + 17u);

  // One choice per folder with unsynced name changes (how many of them
  // last), one per file whose bytes are not all synced (what is left).
  std::vector<std::string> folder_names;
  std::vector<std::size_t> sizes;
  for (const auto& [folder, changes] : replay.folders) {
    if (changes.changes.size() == changes.synced) continue;
    folder_names.push_back(folder);
    sizes.push_back(changes.changes.size() - changes.synced + 1);
  }
  std::vector<std::vector<std::string>> contents;
  std::vector<int> content_nodes;
  for (std::size_t node = 0; node < replay.inodes.size(); ++node) {
    contents.push_back(contents_left(replay.inodes[node], bounds, random));
    if (contents.back().size() > 1) {
      content_nodes.push_back(static_cast<int>(node));
      sizes.push_back(contents.back().size());
    }
  }

  CrashStates states;
  std::set<std::string> seen;
  const auto take = [&](const std::vector<std::size_t>& choice) {
    std::map<std::string, std::size_t> kept;
    for (std::size_t f = 0; f < folder_names.size(); ++f) {
      kept[folder_names[f]] = replay.folders.at(folder_names[f]).synced + choice[f];
    }
    for (const auto& [folder, changes] : replay.folders) {
      if (!kept.count(folder)) kept[folder] = changes.synced;
    }
    std::vector<std::size_t> picked(replay.inodes.size(), 0);
    for (std::size_t c = 0; c < content_nodes.size(); ++c) {
      picked[static_cast<std::size_t>(content_nodes[c])] = choice[folder_names.size() + c];
    }
    DiskImage image;
    for (const auto& [path, node] : replay.names(kept)) {
      if (node == folder_node) {
        image.entries[path] = std::nullopt;
      } else {
        const auto n = static_cast<std::size_t>(node);
        image.entries[path] = contents[n][picked[n]];
      }
    }
    if (seen.insert(serialized(image)).second) states.images.push_back(std::move(image));
  };

  std::uint64_t combinations = 1;
  for (const std::size_t size : sizes) {
    combinations = std::min<std::uint64_t>(combinations * size, bounds.combinations + 1);
  }
  if (combinations <= bounds.combinations) {
    std::vector<std::size_t> choice(sizes.size(), 0);
    for (std::uint64_t i = 0; i < combinations; ++i) {
      take(choice);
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
  for (std::size_t d = 0; d < sizes.size(); ++d) {
    for (std::size_t a = 0; a < sizes[d]; ++a) {
      for (const auto* base : {&all_lost, &all_kept}) {
        std::vector<std::size_t> choice = *base;
        choice[d] = a;
        try_choice(choice);
      }
    }
  }
  for (std::size_t attempt = 0;
       tried.size() < bounds.combinations && attempt < 4 * bounds.combinations; ++attempt) {
    std::vector<std::size_t> choice(sizes.size());
    for (std::size_t d = 0; d < sizes.size(); ++d) choice[d] = random() % sizes[d];
    try_choice(choice);
  }
  return states;
}

DiskImage everything_kept(const DiskImage& before, const DiskLog& log) {
  Replay replay(before, log, log.size());
  DiskImage image;
  for (const auto& [path, node] : replay.current) {
    if (node == folder_node) {
      image.entries[path] = std::nullopt;
    } else {
      image.entries[path] = replay.inodes[static_cast<std::size_t>(node)].current;
    }
  }
  return image;
}

}  // namespace claimpad::testing
