// The label the set-up screen shows beside a detected folder, with its tone
// (a theme class named after an item quality). Pure.
#pragma once

#include "ui/game/folder_candidate.hpp"

#include <string_view>

namespace quillmark {

struct CandidateLabel {
  std::string_view label;  // fixed texts, valid for the program's lifetime
  std::string_view tone;

  friend bool operator==(const CandidateLabel&, const CandidateLabel&) = default;
};

CandidateLabel candidateLabel(const FolderCandidate& candidate);

}  // namespace quillmark
