// A folder as the snapshot writes it ("c:\a\x\") turned into the system's
// path of that folder below the drive's root folder.
#pragma once

#include <string>
#include <string_view>

namespace quarro {

// "c:\a\x\" with the root "/srv/data" gives "/srv/data/a/x"; the root's own
// folder "c:\" gives the root. Names keep their bytes; only the separators change.
std::string NativeFolderPath(std::string_view root, std::string_view folder);

}  // namespace quarro
