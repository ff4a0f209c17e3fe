#include "errors/error_handler.h"

#include <exception>
#include <string_view>
#include <utility>
#include <variant>

#include "dos/conversions.h"
#include "dos/dos_path.h"
#include "dos/files.h"
#include "errors/opened_files.h"
#include "host/host_paths.h"
#include "host/safe_name.h"
#include "state/program_state.h"
#include "util/text_helpers.h"

namespace vigilor {

namespace {

constexpr int ReportPauseSeconds = 10;
constexpr int ConflictWindowHandle = 7;
constexpr std::size_t BlankedNodeDirLength = 2;
constexpr int EndingRow = 23;

// The innermost running operation whose unit is installed; with none, the unit installed last.
void ResolveActiveUnit(ErrorState& errors) {
  errors.activeUnit = errors.lastInstalled;
  for (auto unit = errors.operationUnits.rbegin(); unit != errors.operationUnits.rend(); ++unit) {
    if (errors.installed[static_cast<int>(*unit)]) {
      errors.activeUnit = *unit;
      return;
    }
  }
}

// The line of the error that ends the run, as the host's tools say it: its cause, then the
// run-time error, and where it was logged when that was outside the node's directory, where
// nobody would look for it. An error of the run-time's own (a bad argument, say) has no cause
// to name, and a line only for such a log.
void NoteEndingError(ErrorState& errors, int errorNumber, const std::optional<ErrorCause>& cause) {
  const std::string logged =
      errors.logOutsideNodeDir.empty() ? "" : ": logged in " + SafeName(errors.logOutsideNodeDir);
  if (cause) {
    errors.AddDiagnostic("vigilor: " + EndingErrorText(errorNumber, *cause) + logged);
  } else if (!logged.empty()) {
    errors.AddDiagnostic("vigilor: " + ErrorNumberText(errorNumber) + logged);
  }
}

// The node directory as the log's name uses it: up to a NUL inside the field (a DOS name ends
// there), then trimmed.
std::string TrimmedNodeDir(const std::string& field) {
  return TrimText(std::string_view(field).substr(0, std::min(field.find('\0'), field.size())));
}
std::string TrimmedNodeDir(const ProgramState& state) {
  return TrimmedNodeDir(state.nodeConfig.NodeDir());
}

// TOLVANE.ERR, appended on channel 5. An entry's lines are gathered and written in one
// append, so that the entries of runs that fail at once do not interleave. A log that cannot
// be opened or written is left alone for the rest of this entry and named on standard error at
// the end of the run: the error itself is still shown and ends the program.
class ErrorLog {
 public:
  ErrorLog(ProgramState& state, ErrorUnit unit) : state_(state), name_(ErrorLogName(state)) {
    FileChannels& files = state.services.files;
    try {
      files.CloseFile(ErrorLogChannel);
    } catch (const RunTimeError& error) {
      Failed(error);
    }
    const OpenedFile& log = OpenedFileOf(unit == ErrorUnit::StartUp ? OpenedFileId::StartUpErrorLog
                                                                    : OpenedFileId::ErrorLog);
    try {
      files.OpenFile(name_, ErrorLogChannel, 0, log.modeWord);
      open_ = true;
    } catch (const RunTimeError& error) {
      Failed(error);
    }
  }
  ~ErrorLog() {
    try {
      Write();
    } catch (...) {
      // Only on the way out of a second error, which is what the run reports.
    }
  }
  ErrorLog(const ErrorLog&) = delete;
  ErrorLog& operator=(const ErrorLog&) = delete;

  void Line(std::string_view text) {
    if (!open_) return;
    if (lines_) pending_ += "\r\n";
    pending_ += text;
    lines_ = true;
  }

  void Header() {
    Clock& clock = state_.services.clock;
    const std::string date = clock.DateText();
    Line(std::string(63, '*'));
    Line(date.substr(0, 6) + date.substr(date.size() - 2) + " (" + clock.TimeText().substr(0, 5) +
         ") Tolvane v1.0");
  }

  // The lines gathered so far, as one append; done before the handler pauses.
  void Write() {
    if (!open_ || !lines_) return;
    lines_ = false;
    try {
      state_.services.files.WriteTextLine(ErrorLogChannel, std::exchange(pending_, {}));
    } catch (const RunTimeError& error) {
      Failed(error);
      return;
    }
    if (TrimmedNodeDir(state_).size() <= BlankedNodeDirLength) {
      state_.errors.logOutsideNodeDir = ErrorLogHostPath(name_, state_.services.environment);
    }
  }

 private:
  // Named on standard error with its cause: "vigilor: TOLVANE.ERR: <cause>: not written".
  void Failed(const RunTimeError& error) {
    open_ = false;
    try {
      state_.services.files.CloseFile(ErrorLogChannel);
    } catch (const RunTimeError&) {
      // Already failed: the first reason is the one reported.
    }
    std::string cause;
    if (error.Cause()) {
      cause = CauseText(*error.Cause());
    } else {
      // The name as built from NodeDir, or the host path it maps to.
      std::string shown = SafeName(name_, NameSource::DosFile);
      try {
        const HostPath path = ToHostPath(name_, state_.services.environment);
        if (path.outcome == PathOutcome::Mapped) shown = SafeName(path.path);
      } catch (const RunTimeError&) {
        // A directory on the way cannot be listed: the name as built says enough.
      }
      cause = shown + ": " + ErrorNumberText(error.ErrorNumber());
    }
    state_.errors.AddDiagnostic(
        "vigilor: " + std::string(OpenedFileOf(OpenedFileId::ErrorLog).name) + ": " + cause +
        ": not written");
  }

  ProgramState& state_;
  std::string name_;
  bool open_ = false;
  std::string pending_;
  bool lines_ = false;  // an empty line is a line too
};

WindowLayout ConflictWindowLayout() {
  WindowLayout layout;
  layout.handle = ConflictWindowHandle;
  layout.top = 14;
  layout.left = 12;
  layout.bottom = 19;
  layout.right = 68;
  layout.title = " Error !";
  return layout;
}

void PrintAt(WindowToolkit& windows, int row, int foreground, std::string_view text) {
  windows.SetWindowCursor(row, 2);
  windows.SetWindowColours(foreground, 7);
  windows.PrintInWindow(PrintModes::LineStay, text);
}

// Returns when the failed step is to be run again; after the last retry it ends the program.
void SharingConflict(ProgramState& state, ErrorUnit unit, const std::string& fileName,
                     ErrorLog& log, const std::optional<ErrorCause>& cause) {
  WindowToolkit& windows = state.windows;
  windows.OpenWindow(ConflictWindowLayout());
  PrintAt(windows, 1, 4, EndingTexts::ConflictHeading);
  PrintAt(windows, 2, 4, "  " + fileName);
  PrintAt(windows, 4, 0, "  " + ErrorCodeText(state));
  windows.DrawWindowSeparator(3);

  std::int16_t& count = state.errors.retryCount[static_cast<int>(unit)];
  if (count == 1) {
    log.Line(EndingTexts::ConflictHeading);
    log.Line("  " + fileName);
    log.Line("  " + fileName);
    log.Line("");
  }
  const Ending& ending = EndingOf(EndingId::SharingConflict);
  const std::string tried =
      std::string(EndingTexts::ConflictTried) + NumberText(count) + std::string(ending.screenText);
  if (count < MaxRetries) {
    PrintAt(windows, 6, 0,
            std::string(EndingTexts::ConflictRetry) + std::to_string(count + 1) +
                std::string(EndingTexts::ConflictRetryIn) + std::to_string(RetryPauseSeconds) +
                std::string(EndingTexts::ConflictRetrySeconds));
    log.Line(tried);
    log.Write();
    state.services.clock.PauseSeconds(RetryPauseSeconds);
    ++count;
    windows.CloseWindow(ConflictWindowHandle);
    return;
  }

  PrintAt(windows, 6, 0, tried);
  log.Line(tried);
  log.Write();
  state.services.sound.PlayTone(1000, 1.5);
  state.services.sound.PlayTone(100, 0.5);
  state.services.clock.PauseSeconds(ReportPauseSeconds);
  state.services.files.CloseAllFiles();
  windows.CloseWindow(ConflictWindowHandle);
  Console& console = state.services.console;
  console.SetColours(15, 0);
  console.MoveCursor(EndingRow, 1);
  // The closed window took the text with it: the final screen (and so the plain output of a
  // run without a terminal) still says why the run ended, where the waits say it.
  std::string endingLine = tried;
  console.WriteText(CentreText(endingLine));
  // The run never got past the conflict, so it must not end as a success would.
  NoteEndingError(state.errors, ending.exitCode, cause);
  state.services.ExitProgram(ending.exitCode);
}

void ShowErrorTexts(ProgramState& state) {
  Console& console = state.services.console;
  state.mouse.HideMousePointer();
  console.SetColours(0, 7);
  console.MoveCursor(12, 12);
  console.WriteLine(state.errors.ErrorText1);
  console.MoveCursor(15, 12);
  console.WriteLine(state.errors.ErrorText2);
  state.mouse.ShowMousePointer();
}

[[noreturn]] void EndRun(ProgramState& state, int exitCode) {
  state.services.files.CloseAllFiles();
  state.services.console.SetColours(15, 0);
  state.services.console.MoveCursor(23, 1);
  state.services.ExitProgram(exitCode);
}

bool GivenUpAtKey(const std::optional<ErrorCause>& cause) {
  const HostCause* host = cause ? std::get_if<HostCause>(&*cause) : nullptr;
  return host != nullptr && host->finding == HostFinding::GivenUpAtKey;
}

[[noreturn]] void Report(ProgramState& state, ErrorUnit unit, int errorNumber, ErrorLog& log,
                         const std::optional<ErrorCause>& cause) {
  const ReportTexts texts = ReportTextsOf(state, unit, errorNumber);
  state.errors.ErrorText1 = texts.text1;
  state.errors.ErrorText2 = texts.text2;
  log.Line(state.errors.ErrorText1);
  log.Line("  " + ErrorCodeText(state));
  log.Write();
  Sound& sound = state.services.sound;
  sound.PlayTone(1000, 2);
  sound.PlayTone(300, 1);
  sound.PlayTone(1000, 3);
  DrawErrorBox(state);
  ShowErrorTexts(state);
  // A key that gave up a share's unanswered request asked for the end: the box is not held
  // for it (the pause would wait for another key).
  if (!GivenUpAtKey(cause)) state.services.clock.PauseSeconds(ReportPauseSeconds);
  NoteEndingError(state.errors, errorNumber, cause);
  EndRun(state, errorNumber);
}

// A second error inside the handler: the first one is still shown and ends the run; nothing
// here may raise again.
[[noreturn]] void EndAfterSecondError(ProgramState& state, ErrorUnit unit, int errorNumber,
                                      int secondNumber) {
  state.services.files.CloseAllFiles();
  if (state.errors.diagnostic.empty()) {
    state.errors.diagnostic = "vigilor: " + ErrorNumberText(secondNumber) +
                              " in the error handler, while handling " +
                              ErrorNumberText(errorNumber);
  }
  try {
    const ReportTexts texts = ReportTextsOf(state, unit, errorNumber);
    state.errors.ErrorText1 = texts.text1;
    state.errors.ErrorText2 = texts.text2;
    DrawErrorBox(state);
    ShowErrorTexts(state);
    state.services.clock.PauseSeconds(ReportPauseSeconds);
  } catch (...) {
    // The exit code still says what went wrong first.
  }
  EndRun(state, errorNumber);
}

void Handle(ProgramState& state, ErrorUnit unit, int errorNumber, bool mayRetry,
            const std::optional<ErrorCause>& cause) {
  ErrorState& errors = state.errors;
  int secondNumber = 0;
  try {
    const std::string fileName = ReportFileName(state);
    if (TrimmedNodeDir(state).size() <= BlankedNodeDirLength) state.nodeConfig.BlankNodeDir();
    ErrorLog log(state, unit);
    if (errors.retryCount[static_cast<int>(unit)] <= 1) log.Header();
    if (errorNumber == ErrorNumbers::PermissionDenied && mayRetry) {
      SharingConflict(state, unit, fileName, log, cause);
      return;
    }
    Report(state, unit, errorNumber, log, cause);
  } catch (const RunTimeError& second) {
    secondNumber = second.ErrorNumber();
  } catch (const std::bad_alloc&) {
    secondNumber = ErrorNumbers::OutOfMemory;
  }
  EndAfterSecondError(state, unit, errorNumber, secondNumber);
}

}  // namespace

void InstallErrorHandler(ProgramState& state, ErrorUnit unit) {
  ErrorState& errors = state.errors;
  errors.installed[static_cast<int>(unit)] = true;
  errors.lastInstalled = unit;
  errors.activeUnit = unit;
}

UnitOperation::UnitOperation(ProgramState& state, ErrorUnit unit)
    : errors_(state.errors), exceptionsAtEntry_(std::uncaught_exceptions()) {
  errors_.operationUnits.push_back(unit);
  ResolveActiveUnit(errors_);
}

UnitOperation::~UnitOperation() {
  // An error that leaves the operation unguarded is reported by the unit it arose in.
  if (std::uncaught_exceptions() > exceptionsAtEntry_ && !errors_.unwoundFrom) {
    errors_.unwoundFrom = errors_.activeUnit;
  }
  errors_.operationUnits.pop_back();
  ResolveActiveUnit(errors_);
}

void HandleRunTimeError(ProgramState& state, int errorNumber, std::optional<ErrorCause> cause) {
  state.errors.unwoundFrom.reset();
  Handle(state, state.errors.activeUnit, errorNumber, true, cause);
}

void HandleUnguardedError(ProgramState& state, int errorNumber, std::optional<ErrorCause> cause) {
  const ErrorUnit unit = state.errors.unwoundFrom.value_or(state.errors.activeUnit);
  state.errors.unwoundFrom.reset();
  Handle(state, unit, errorNumber, false, cause);
  EndRun(state, errorNumber);
}

std::string EndingErrorText(int errorNumber, const ErrorCause& cause) {
  return CauseText(cause) + ": run-time error " + std::to_string(errorNumber);
}

std::string ReportFileName(const ProgramState& state) {
  const OpenedFile* file = FileOfCode(state.errors.FileCode);
  if (file == nullptr) return "????????.???";
  if (NamedByPackageDir(file->kind)) return TrimText(state.PackageDir) + std::string(file->name);
  return ShownName(state.errors.ReportedFile);
}

std::string ErrorCodeText(const ProgramState& state) {
  return "Error Code 0:" + std::to_string(state.errors.LocationCode);
}

std::string ErrorLogName(const ProgramState& state) {
  return ErrorLogNameFor(state.nodeConfig.NodeDir());
}

std::string ErrorLogNameFor(const std::string& nodeDirField) {
  const std::string nodeDir = TrimmedNodeDir(nodeDirField);
  // A blank NodeDir, or a bare drive, logs in the root of the current drive.
  return AppendToDirectory(nodeDir.size() <= BlankedNodeDirLength ? "" : nodeDir,
                           OpenedFileOf(OpenedFileId::ErrorLog).name);
}

std::string ErrorLogHostPath(const std::string& name, const Environment& environment) {
  std::string path = name;
  try {
    const HostPath mapped = ToHostPath(name, environment);
    if (mapped.outcome == PathOutcome::Mapped) path = mapped.path;
  } catch (const RunTimeError&) {
    // A directory on the way cannot be listed: the name as built says enough.
  }
  // Rooted on the current drive without its letter (Windows, whose names are the system's).
  if (!IsHostPath(path) && path.starts_with('\\')) {
    const std::string working = HostWorkingDirectory();
    if (working.size() >= 2 && working[1] == ':') path.insert(0, working, 0, 2);
  }
  return path;
}

ReportTexts ReportTextsOf(const ProgramState& state, ErrorUnit unit, int errorNumber) {
  const std::string code = ErrorCodeText(state);
  switch (errorNumber) {
    case ErrorNumbers::OutOfMemory: {
      const RunTimeServices& services = state.services;
      return {"Out of memory",
              "Str=" + std::to_string(services.FreeMemory(MemoryKind::TextStorage) / 1024) +
                  "*Left=" + std::to_string(services.FreeMemory(MemoryKind::FarHeap) / 1024) +
                  "*Stack=" + std::to_string(services.FreeMemory(MemoryKind::Stack))};
    }
    case ErrorNumbers::BadFileNumber:
    case ErrorNumbers::FileNotFound:
      return {"File not found:", ReportFileName(state)};
    case ErrorNumbers::DeviceIoError:
      return {"Device i/o error", code};
    case ErrorNumbers::DiskFull:
      return {"Disk full", code};
    case ErrorNumbers::BadFileName:
      return {"Bad file name: ", ReportFileName(state)};
    case ErrorNumbers::TooManyFiles:
      return {unit == ErrorUnit::StartUp ? "Too many files open" : "Too many files", code};
    case ErrorNumbers::DeviceUnavailable:
      return {"Device unavailable", ""};
    case ErrorNumbers::CommunicationBufferOverflow:
      return {"Communication-buffer overflow", ""};
    case ErrorNumbers::DiskNotReady:
      return {"Disk not ready", code};
    case ErrorNumbers::DiskMediaError:
      return {"Disk-media error", code};
    case ErrorNumbers::PathFileAccessError:
    case ErrorNumbers::PathNotFound:
      return {"Path/file access error opening:", ReportFileName(state)};
    default:
      return {"Misc Error = " + NumberText(errorNumber), code};
  }
}

void DrawErrorBox(ProgramState& state) {
  Console& console = state.services.console;
  state.mouse.HideMousePointer();
  console.SetColours(4, 7);
  console.MoveCursor(10, 10);
  // CP437 single-line box characters.
  const char horizontal = '\xC4';
  const char vertical = '\xB3';
  console.WriteLine("\xDA" + std::string(24, horizontal) + " Error! " +
                    std::string(26, horizontal) + "\xBF");
  for (int row = 11; row <= 16; ++row) {
    console.MoveCursor(row, 10);
    console.WriteLine(vertical + std::string(58, ' ') + vertical);
  }
  console.MoveCursor(17, 10);
  console.WriteLine("\xC0" + std::string(58, horizontal) + "\xD9");
  state.mouse.ShowMousePointer();
}

}  // namespace vigilor
