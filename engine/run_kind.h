// What a run does with the drive's snapshot. The changes file names the kind
// in its summary ("update", "info-only"); that text is made and read here
// alone.
#pragma once

#include <optional>
#include <string_view>

namespace quarro {

enum class RunKind {
  Initialize,  // builds the snapshot
  Update,      // reports the changes and commits the new snapshot
  InfoOnly,    // reports the changes and leaves the snapshot as it was
};

// "init", "update", "info-only".
constexpr std::string_view RunKindText(RunKind kind) {
  switch (kind) {
    case RunKind::Initialize: return "init";
    case RunKind::Update: return "update";
    case RunKind::InfoOnly: return "info-only";
  }
  return "update";
}

// The kind a text names; nullopt for any other text.
constexpr std::optional<RunKind> ParseRunKind(std::string_view text) {
  for (const RunKind kind : {RunKind::Initialize, RunKind::Update, RunKind::InfoOnly}) {
    if (RunKindText(kind) == text) return kind;
  }
  return std::nullopt;
}

}  // namespace quarro
