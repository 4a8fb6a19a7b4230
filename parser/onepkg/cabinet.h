#pragma once
// In-memory cabinet archives: lists the entries of a cabinet held in a byte buffer and
// decompresses them (stored, MSZIP or LZX folders) without touching the disk.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "parser/errors.h"

namespace tovrin::parser::onepkg {

// One file entry of a cabinet, in archive order (folder after folder, entries in order).
struct CabinetEntry {
  std::string name;      // as stored; Latin-1 names are turned into UTF-8
  std::uint32_t length;  // declared uncompressed length
  std::size_t index;     // position in Cabinet::entries(), used to open the entry
  std::size_t folder;    // position of its folder in archive order
  std::uint32_t offset;  // declared uncompressed offset inside its folder
};

// The numbers of folders and of file entries a cabinet's header declares; none when the bytes do
// not start with a cabinet header. Reading them costs nothing, so limits can be checked before
// the archive is opened.
struct CabinetCounts {
  std::size_t folders;
  std::size_t files;
};
std::optional<CabinetCounts> declared_counts(std::span<const std::uint8_t> bytes);

class Cabinet {
 public:
  // Opens the cabinet over `bytes`, which must stay alive as long as the Cabinet. Every failure
  // is an IO error whose text is the archive reader's message.
  static ErrorOr<Cabinet> open(std::span<const std::uint8_t> bytes);

  Cabinet(Cabinet&&) noexcept;
  Cabinet& operator=(Cabinet&&) noexcept;
  ~Cabinet();

  const std::vector<CabinetEntry>& entries() const;

  // Whether the entry can be decompressed at all; fails for a Quantum folder
  // or an entry without a usable folder.
  ErrorOr<void> check_entry(const CabinetEntry& entry) const;

  // Bounds the bytes all later reads together may produce; a read that would pass it fails.
  void limit_output(std::uint64_t total);

  // Decompresses the entry, handing its bytes to `sink` piece by piece as they come (a false
  // answer ends the read as failed); gives how many it handed over. At most its declared length
  // is ever produced. With `heads`, an entry whose first 16 bytes are none of them is not
  // decompressed further: its read ends there, having handed over only those.
  using Head = std::array<std::uint8_t, 16>;
  using EntrySink = std::function<bool(std::span<const std::uint8_t>)>;
  ErrorOr<std::uint64_t> read_entry(const CabinetEntry& entry, const EntrySink& sink, std::span<const Head> heads = {});

 private:
  struct State;
  explicit Cabinet(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace tovrin::parser::onepkg
