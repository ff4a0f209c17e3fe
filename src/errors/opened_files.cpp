#include "errors/opened_files.h"

#include <utility>

#include "dos/dos_path.h"
#include "errors/error_handler.h"
#include "host/safe_name.h"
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

std::string MissingFileCause(std::string_view shownName, NameSource source,
                             const Environment& environment) {
  return SafeName(shownName, source) + " not found: " + LookupText(shownName, environment);
}

void FileOpening::EndIfMissing(StepRunner& steps, const MissingFileReport& report) {
  const Environment& environment = state_.services.environment;
  if (FileExists(name_, environment)) return;
  steps.End({report.ending, MissingFileCause(report.shownName(name_), report.source, environment)},
            [&] { report.report(state_, name_); });
}

void FileOpening::Open(StepRunner& steps) {
  NameFileToHandler(state_, file_, name_);
  steps.OpenFile(file_, name_);
}

void FileOpening::Open() {
  GuardedSteps steps(state_);
  Open(steps);
}

bool ProbeFileSharing(ProgramState& state, SharingProbeFile file) {
  GuardedSteps steps(state);
  return ProbeFileSharing(state, file, steps);
}

bool ProbeFileSharing(ProgramState& state, SharingProbeFile file, StepRunner& steps) {
  const OpenedFile& probed = OpenedFileOf(file.id);
  const std::string name = state.PackageDir + std::string(probed.name);
  NameFileToHandler(state, probed, name);
  return steps([&] { return ShareInstalled(name, state.services.environment); });
}

void GuardedSteps::OpenFile(const OpenedFile& file, const std::string& name) {
  GuardedStep(state_, [&] {
    state_.services.files.OpenFile(name, file.channel, file.recordLength, file.modeWord,
                                   file.missing);
  });
}

void GuardedSteps::End(const EndingMet& ending, FunctionRef<void()> report) {
  // Said on standard error too: a batch file's log cannot tell one ending of the same code from
  // another by the code (10: not configured or the limit; 5: a node out of range or a file).
  if (!ending.cause.empty()) {
    const bool notConfigured =
        ending.id == EndingId::NotConfigured || ending.id == EndingId::ConfigEmptied;
    state_.errors.AddDiagnostic("vigilor: " + std::string(notConfigured ? "not configured: " : "") +
                                ending.cause);
  }
  report();
  // Every report ends the run itself; one that returned still ends it as its row says.
  state_.services.ExitProgram(EndingOf(ending.id).exitCode);
}

void GuardedSteps::RunStep(FunctionRef<void()> step) {
  GuardedStep(state_, step);
}

}  // namespace vigilor
