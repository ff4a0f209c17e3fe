/*
 * Opens the table's files and records in the error state which file a later run-time error
 * concerns. A FileOpening fixes the name once, for the look, the missing-file report and the open
 * alike. Opens and the sharing probe are guarded steps, so the handler can have them run again.
 */
#include "errors/opened_files.h"

#include <utility>

#include "errors/error_handler.h"
#include "state/program_state.h"
#include "util/text_helpers.h"

namespace vigilor {

namespace {

// Tells the handler which file a run-time error from here on concerns.
void NameFileToHandler(ProgramState& state, const OpenedFile& file, const std::string& name) {
  state.errors.FileCode = file.fileCode;
  state.errors.ReportedFile = name;
}

}  // namespace

const OpenedFile* FileOfCode(std::int16_t fileCode) {
  // The log's rows carry None too, so without this check None would find the log.
  if (fileCode == FileCodes::None) return nullptr;
  for (const OpenedFile& file : OpenedFileTable) {
    if (file.fileCode == fileCode) return &file;
  }
  return nullptr;
}

FileOpening::FileOpening(ProgramState& state, PackageFile file)
    : FileOpening(state, OpenedFileOf(file.id),
                  state.PackageDir + std::string(OpenedFileOf(file.id).name)) {}

FileOpening::FileOpening(ProgramState& state, OpenerNamedFile file, std::string name)
    : FileOpening(state, OpenedFileOf(file.id), std::move(name)) {}

FileOpening::FileOpening(ProgramState& state, const OpenedFile& file, std::string name)
    : state_(state), file_(file), name_(std::move(name)) {
  if (file_.kind == FileKind::Package) NameFileToHandler(state, file_, name_);
}

void FileOpening::EndIfMissing(MissingFileReport report) {
  // The report has to end the run: if it returned, OpenOrReport would go on to open the missing
  // file.
  if (!FileExists(name_, state_.services.environment)) report(state_, name_);
}

void FileOpening::Open() {
  // Repeated for a package file, as another opening may have named its own file since
  // construction.
  NameFileToHandler(state_, file_, name_);
  GuardedStep(state_, [&] {
    state_.services.files.OpenFile(name_, file_.channel, file_.recordLength, file_.modeWord,
                                   file_.missing);
  });
}

bool ProbeFileSharing(ProgramState& state, SharingProbeFile file) {
  const OpenedFile& probed = OpenedFileOf(file.id);
  const std::string name = state.PackageDir + std::string(probed.name);
  NameFileToHandler(state, probed, name);
  return GuardedStep(state, [&] { return ShareInstalled(name, state.services.environment); });
}

}  // namespace vigilor
