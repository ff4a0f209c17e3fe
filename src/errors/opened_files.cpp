#include "errors/opened_files.h"

#include <cassert>
#include <utility>

#include "errors/error_handler.h"
#include "state/program_state.h"

namespace vigilor {

const OpenedFile* FileOfCode(std::int16_t fileCode) {
  if (fileCode == FileCodes::None) return nullptr;
  for (const OpenedFile* file : OpenedFileTable) {
    if (file->fileCode == fileCode) return file;
  }
  return nullptr;
}

FileOpening::FileOpening(ProgramState& state, const OpenedFile& file)
    : FileOpening(state, file, state.PackageDir + std::string(file.name)) {}

FileOpening::FileOpening(ProgramState& state, const OpenedFile& file, std::string name)
    : state_(state), file_(file), name_(std::move(name)) {
  // A package file opened under another name would be reported under its own.
  assert(file.namedBy == NamedBy::Opener || (file.namedBy == NamedBy::PackageDir &&
                                             name_ == state.PackageDir + std::string(file.name)));
  assert(file.fileCode != FileCodes::None);
  state.errors.FileCode = file.fileCode;
  state.errors.ReportedFile = name_;
}

void FileOpening::Open() {
  assert(file_.channel != NoChannel);
  GuardedStep(state_, [&] {
    state_.services.files.OpenFile(name_, file_.channel, file_.recordLength, file_.modeWord,
                                   file_.missing);
  });
}

bool FileOpening::ShareInstalled() {
  assert(file_.channel == NoChannel);
  return GuardedStep(state_,
                     [&] { return vigilor::ShareInstalled(name_, state_.services.environment); });
}

}  // namespace vigilor
