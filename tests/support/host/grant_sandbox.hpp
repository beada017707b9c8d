// A game install and a picked folder on the real disk, in a temporary folder, with
// the program's own grants moved there, for runs of random file operations that
// try to change something outside the write grants. The grants' POSIX install
// root becomes a folder of the sandbox, so the patterns that are shipped are the
// ones that hold; nothing is changed in them but their root.
#pragma once

#include "config/grants.hpp"
#include "host/host_file_system.hpp"
#include "platform/access_guard.hpp"
#include "platform/worker_pool.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/virtual_loop.hpp"

#include <cstdint>
#include <map>
#include <span>
#include <string>

namespace quillmark::testing {

// The program's grants with the install root "/Applications/World of Warcraft" of
// every path pattern replaced by `root`.
Capability grantsRebasedTo(const std::string& root);

// What a run did, summed over runs.
struct SequenceFigures {
  std::uint64_t operations = 0;  // file operations asked of the port
  std::uint64_t refused = 0;     // of those, the ones that failed
  std::uint64_t links = 0;       // links the player planted in the write grants
};

// The sandbox: an install root with two flavor folders (one whose WTF folder is a
// link to another disk), a picked folder, and folders beside them that nothing
// grants. Runs go through the real file port, one operation at a time; one
// sandbox serves any number of runs.
class GrantSandbox {
 public:
  GrantSandbox();
  GrantSandbox(const GrantSandbox&) = delete;
  GrantSandbox& operator=(const GrantSandbox&) = delete;
  ~GrantSandbox();

  // Builds the sandbox afresh and runs the steps that `bytes` spell out: writes,
  // folders made, renames and removals through the port, and links the player
  // plants where the page may write. Gives the first change found outside the
  // write grants after a step, as "step <n> (<operation>): <what changed>", or
  // empty text.
  std::string run(std::span<const std::uint8_t> bytes, SequenceFigures& figures);

 private:
  using Listing = std::map<std::string, std::string>;

  void build() const;
  // Runs the steps; with `eachStep`, stops at the first after which the listing
  // outside the grants differs from it, and says which.
  std::string play(std::span<const std::uint8_t> bytes, SequenceFigures& figures,
                   const Listing* eachStep);
  Listing outside() const;
  bool inWriteGrant(const std::string& realPath) const;
  void listOutside(const std::string& folder, Listing& listing) const;

  TempDir dir_;
  TempDir config_;
  std::string base_;    // the sandbox folder, links resolved
  std::string picked_;  // the folder the player picked, links resolved
  Capability capability_;
  PersistedScope folders_;
  AccessGuard guard_;
  VirtualLoop loop_;
  WorkerPool pool_{1};
  HostFileSystem port_;
};

}  // namespace quillmark::testing
