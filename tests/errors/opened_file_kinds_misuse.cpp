// Must not build, whichever MISUSE is chosen: each opens an entry of the table of opened files
// in a way its kind does not allow. Compiled by the test of the build in tests/CMakeLists.txt.
#include "errors/opened_files.h"

namespace vigilor {

void Misuse(ProgramState& state) {
#if MISUSE == 1
  FileOpening(state, OpenedFileId::BbsConfig).Open();  // named by its opener, not PackageDir
#elif MISUSE == 2
  FileOpening(state, OpenedFileId::Options, "Other.opt").Open();  // a package file renamed
#elif MISUSE == 3
  FileOpening(state, OpenedFileId::SharingTest).Open();  // the probe has no channel
#elif MISUSE == 4
  FileOpening(state, OpenedFileId::ErrorLog).Open();  // the handler's own
#elif MISUSE == 5
  ProbeFileSharing(state, OpenedFileId::PackageText);  // an entry with a channel
#endif
}

}  // namespace vigilor
