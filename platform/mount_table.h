// The mount points the walk of a drive must not enter, read from the
// system's mount table (the text of /proc/self/mountinfo).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quarro {

// The mount points strictly below `root` (a resolved path, no closing slash
// except for "/" itself), each as the part of its path after the root,
// beginning with a slash: "/mnt/usb". Mount points are listed whatever file
// system they hold, bind mounts of the root's own file system included.
std::vector<std::string> MountPointsBelow(std::string_view mountinfo, std::string_view root);

// Whether `path` (resolved, no closing slash except for "/") is a mount
// point the system's table of file systems to mount (the text of
// /etc/fstab) names, while the mount table of the moment (the text of
// /proc/self/mountinfo) has nothing mounted there: the folder then shows the
// files of the disk below it, not those of the drive. Swap and entries
// without a mount point are not mount points.
bool IsDeclaredButUnmounted(std::string_view fstab, std::string_view mountinfo, std::string_view path);

// A path field of the mount table with its escapes (\040 for a space, \011,
// \012, \134 for a backslash) turned back into the bytes they stand for.
std::string UnescapeMountPath(std::string_view field);

}  // namespace quarro
