// The set-up check's findings about the host beneath the files: the file system each lies on,
// who holds each now, and where the marks of dosemu2 were looked for.
#pragma once

#include <string>
#include <vector>

namespace vigilor {

// "<path>: ext4 (local), mounted on /", then a warning line where the nodes' holds on the
// file cannot be seen there. shown is the host path as the report shows it.
std::vector<std::string> FileSystemFindings(const std::string& label, const std::string& hostPath,
                                            const std::string& shown);
// Who holds the file now: the sharing byte's lock and its kind, and dosemu2's marks on it.
std::string HolderFinding(const std::string& label, const std::string& hostPath,
                          const std::string& shown);
// Where dosemu2's marks were looked for and how many are held; when none, what cannot be seen.
std::vector<std::string> MarksFindings();

}  // namespace vigilor
